// The run's questions (replace an earlier copy? adjust a file without the
// header? correct a copy again?) as the window's warning boxes.

#ifndef QUARNEL_WARNINGQUESTIONS_H
#define QUARNEL_WARNINGQUESTIONS_H

#include "adjustmentrun.h"

// Puts an adjustment's questions to the user as modal warning boxes with
// Yes, No and Cancel, No the default (Return). No and Cancel decline (Escape
// and closing the box answer Cancel); any other answer, which is Yes, goes
// on.
class WarningQuestions : public quarnel::RunDelegate
{
public:
    bool replaceExistingCopy(const QString &outputPath) override;
    bool adjustUnrecognisedFile(const QString &inputPath) override;
    bool adjustCopyAgain(const QString &inputPath) override;

    // The overwrite question in a run over several logs, which offers "Yes to
    // All" and "No to All" too.
    enum class Answer { Yes, No, YesToAll, NoToAll };
    static Answer replaceOneOfMany(const QString &outputPath);
};

#endif
