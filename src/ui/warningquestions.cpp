// The run's two questions (replace an earlier copy? adjust a file without
// the header?) as the window's warning boxes.

#include "warningquestions.h"

#include "mainwindow.h"

#include <QMessageBox>

namespace {

bool askToGoOn(const QString &text)
{
    QMessageBox box;
    box.setWindowTitle(MainWindow::tr("Warning"));
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Return must never replace a copy or go on with a file that is no log:
    // the safe answer is the one a key gives.
    box.setDefaultButton(QMessageBox::No);
    box.setText(text);
    box.exec();
    const int answer = box.result();
    return answer != QMessageBox::No && answer != QMessageBox::Cancel;
}

} // namespace

bool WarningQuestions::replaceExistingCopy(const QString &outputPath)
{
    // The box reads its text as rich text: a path is shown as it is.
    return askToGoOn(QLatin1String("Output File ") + outputPath.toHtmlEscaped()
                     + QLatin1String(" already exists.<br><br>Do you want to overwrite it?"));
}

bool WarningQuestions::adjustUnrecognisedFile(const QString &inputPath)
{
    return askToGoOn(QLatin1String("Input File ") + inputPath.toHtmlEscaped()
                     + QLatin1String(" is not a original 'quarnel.txt' file.<br><br>"
                                     "Do you want to proceed?"));
}
