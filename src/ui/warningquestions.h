#ifndef QUARNEL_WARNINGQUESTIONS_H
#define QUARNEL_WARNINGQUESTIONS_H

#include "adjustmentrun.h"

// Puts an adjustment's questions to the user as modal warning boxes with
// Yes, No and Cancel; only Yes goes on (No, Cancel, Escape and closing the box
// all decline).
class WarningQuestions : public quarnel::AdjustmentQuestions
{
public:
    bool replaceExistingCopy(const QString &outputPath) override;
    bool adjustUnrecognisedFile(const QString &inputPath) override;
};

#endif
