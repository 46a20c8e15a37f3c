#pragma once

#include "reports/payment_notices.h"
#include "shell/date_field.h"

#include <QDate>
#include <QDialog>

#include <functional>

struct ProgramState;
class Feedback;
class QListWidget;
class QPushButton;
class QSpinBox;

// "Instiintari de plata": the day the debts are counted on, the least a holder must owe to get a
// notice, and the villages to send them to (none checked sends to every village). Created once
// and reused, so the choices stay until the program ends.
class NoticesDialog : public QDialog
{
    Q_OBJECT
public:
    NoticesDialog(const QDate &startDay, Feedback &feedback, QWidget *parent = nullptr);

    // Lists `localities` to check (a locality checked before stays checked) and shows the dialog
    // modally; true when the user chose.
    [[nodiscard]] bool chooseOptions(const QStringList &localities);

    NoticeOptions options() const;

    DateField *Data = nullptr;
    QSpinBox *Minim = nullptr;
    QListWidget *Localitati = nullptr;
    QPushButton *AmAles = nullptr;
    QPushButton *Renunt = nullptr;

public Q_SLOTS:
    // Accepts only a day the field takes.
    void accept() override;
};

// The dialog, then the notices made into the temporary folder; `saved` gets the document's path.
// Nobody owing enough and a document that cannot be made are told through `feedback`. Raises
// StorageError.
void MakeNoticesFromDialog(NoticesDialog &dialog, const ProgramState &state, Feedback &feedback,
                           const std::function<void(const QString &path)> &saved);
