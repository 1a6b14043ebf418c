// The box that lists, after a run over several logs, each log that needs a
// look.

#include "problembox.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

void showProblems(QWidget *parent, const QStringList &problems)
{
    auto *box = new QDialog(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("problemBox"));
    box->setWindowTitle(QStringLiteral("Warning"));
    box->setWindowModality(Qt::WindowModal);
    const QString heading = QStringLiteral("These logs were not adjusted, or not wholly:");
    auto *label = new QLabel(heading, box);
    auto *list = new QListWidget(box);
    list->addItems(problems);
    list->setAccessibleName(heading);
    label->setBuddy(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // Read out as it opens, as the warning boxes are: the list is not.
    box->setAccessibleDescription(heading + QLatin1Char(' ') + problems.join(QStringLiteral(". ")));
    box->resize(560, 280);
    box->show();
    list->setFocus();
}
