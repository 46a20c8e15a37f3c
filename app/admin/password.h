#pragma once

#include "storage/data_source.h"

#include <QString>

#include <functional>

class Feedback;
struct ProgramState;

// What the password prompt gives back: whether the user confirmed, and what was typed.
struct PromptAnswer
{
    bool confirmed = false;
    QString text;
};

// The administrator password prompt. The program passes its dialog (TForm5); tests pass
// a double that types for the user.
class PasswordPrompt
{
public:
    virtual ~PasswordPrompt() = default;
    // Empties the field, asks modally and returns what the user did.
    virtual PromptAnswer InputQuery2() = 0;
};

// How a press of "Administrare" ended.
enum class AdminEntry {
    AlreadyAdministrator, // the administration window was opened instead
    NoPasswordSet,        // warned that there is no password; administrator mode began
    PasswordAccepted,     // administrator mode began
    PromptClosed,         // the prompt was closed without confirming; nothing happened
    PasswordRefused,      // "PAROLA INCORECTA !"; still outside administrator mode
};

// True for the outcomes that have just switched administrator mode on, after which the
// main window shows its working commands.
[[nodiscard]] bool AdministratorModeBegan(AdminEntry entry);

// The "Administrare" button. Reads the password of the data directory in use and, unless the
// program is already in administrator mode (then `showAdministration` runs at once), asks
// for it. Settings errors (StorageError) reach the caller.
AdminEntry EnterAdministratorMode(ProgramState &state, PasswordPrompt &prompt, Feedback &feedback,
                                  const std::function<void()> &showAdministration);

// How "&Schimba parola" ended.
enum class PasswordChange {
    Mismatch,        // the two fields differ; nothing stored
    Removed,         // both empty and confirmed: the program has no password now
    RemovalDeclined, // both empty, answered "&Nu"; nothing stored
    Changed,         // the new password is stored; the window empties both fields
    Failed,          // the password could not be hashed; nothing stored
};

// "&Schimba parola" of the administration window with its fields "Parola noua" and
// "Inca odata". `beep` is the extra sound that follows the mismatch box.
PasswordChange ChangePassword(const DataSource &dataDir, const QString &newPassword,
                              const QString &again, Feedback &feedback,
                              const std::function<void()> &beep = {});

// The text stored for a password: a salted Argon2id hash string (printable ASCII, no blanks),
// so the settings file never holds anything the password can be read back from. Empty when
// hashing failed (out of memory).
QString HashPassword(const QString &password);

// True when `password` is not empty and matches the stored text `stored`. A stored text that is
// not a hash of ours (damaged or written by hand) matches nothing.
bool PasswordMatches(const QString &password, const QString &stored);

// Where the password lives in the data settings file.
inline const QString kPasswordSection = QStringLiteral("INIT");
inline const QString kPasswordKey = QStringLiteral("WIN");

// The texts of the password boxes.
inline const QString kAdminHeading = QStringLiteral("Administrare");
inline const QString kNoPasswordText = QStringLiteral("        ATENTIE!\nNu aveti nici o parola!");
inline const QString kWrongPasswordHeading = QStringLiteral("Greseala!");
inline const QString kWrongPasswordText = QStringLiteral("PAROLA INCORECTA !");
inline const QString kChangeErrorHeading = QStringLiteral("Eroare la completare");
inline const QString kMismatchText =
    QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !");
inline const QString kRemoveQuestionText =
    QStringLiteral("ATENTIE !\nDoriti sa dezactivati parola de administrator?");
inline const QString kChangedHeading = QStringLiteral("Confirmare");
inline const QString kChangedText = QStringLiteral("Parola a fost schimbata cu succes!");
inline const QString kHashFailedHeading = QStringLiteral("Eroare");
inline const QString kHashFailedText = QStringLiteral("Parola noua nu a putut fi salvata.");
