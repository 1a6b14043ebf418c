// The run's questions (replace an earlier copy? adjust a file without the
// header? correct a copy again?) as the window's warning boxes.

#include "warningquestions.h"

#include "mainwindow.h"

#include <QDir>
#include <QMessageBox>

namespace {

// The button the user pressed; Cancel for Escape and a closed box.
QMessageBox::StandardButton ask(const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box;
    box.setWindowTitle(MainWindow::tr("Warning"));
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(buttons);
    // Return must never replace a copy or go on with a file that is no log:
    // the safe answer is the one a key gives.
    box.setDefaultButton(QMessageBox::No);
    box.setText(text);
    box.exec();
    return QMessageBox::StandardButton(box.result());
}

const QMessageBox::StandardButtons kYesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;

bool goesOn(QMessageBox::StandardButton answer)
{
    return answer != QMessageBox::No && answer != QMessageBox::Cancel;
}

// A path as the system writes it (backslashes on Windows), as the status
// line shows it; the box reads its text as rich text, so it is escaped to
// show as it is.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path).toHtmlEscaped();
}

QString replaceQuestion(const QString &outputPath)
{
    return QLatin1String("Output File ") + shown(outputPath)
           + QLatin1String(" already exists.<br><br>Do you want to overwrite it?");
}

} // namespace

bool WarningQuestions::replaceExistingCopy(const QString &outputPath)
{
    return goesOn(ask(replaceQuestion(outputPath), kYesNoCancel));
}

bool WarningQuestions::adjustUnrecognisedFile(const QString &inputPath)
{
    return goesOn(ask(QLatin1String("Input File ") + shown(inputPath)
                          + QLatin1String(" is not a original 'quarnel.txt' file.<br><br>"
                                          "Do you want to proceed?"),
                      kYesNoCancel));
}

bool WarningQuestions::adjustCopyAgain(const QString &inputPath)
{
    return goesOn(ask(QLatin1String("Input File ") + shown(inputPath)
                          + QLatin1String(" looks like an adjusted copy: its temperatures are corrected "
                                          "already.<br><br>Do you want to correct them again?"),
                      kYesNoCancel));
}

WarningQuestions::Answer WarningQuestions::replaceOneOfMany(const QString &outputPath)
{
    switch (ask(replaceQuestion(outputPath), kYesNoCancel | QMessageBox::YesToAll | QMessageBox::NoToAll)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::YesToAll:
        return Answer::YesToAll;
    case QMessageBox::NoToAll:
        return Answer::NoToAll;
    default:
        return Answer::No; // Cancel and Escape decline this copy only
    }
}
