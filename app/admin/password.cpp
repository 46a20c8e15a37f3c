/*
 * Stores the administrator password as a libsodium hash string, checks typed passwords against it,
 * and runs the two administrator actions. EnterAdministratorMode reads the stored text from the
 * data settings on every press. An empty value switches administrator mode on after a warning.
 * Otherwise it asks through the PasswordPrompt and checks the answer with PasswordMatches.
 * ChangePassword either writes an empty value to remove the password or writes what HashPassword
 * returns, under the same section and key. libsodium is initialised lazily, once, before any hash
 * or verify call.
 */
#include "admin/password.h"

#include "common/feedback.h"
#include "startup/program_state.h"
#include "storage/settings.h"

#include <sodium.h>

namespace {

// The function-local static is initialised exactly once, even across threads, and the result is
// kept. A failed sodium_init therefore makes every later HashPassword return empty and every
// PasswordMatches return false.
bool sodiumReady()
{
    // sodium_init() may be called again, but once is all it needs; a failure is final.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

// AlreadyAdministrator is left out because the mode was already on before the press; only the two
// branches that set state.administratorMode count.
bool AdministratorModeBegan(AdminEntry entry)
{
    return entry == AdminEntry::NoPasswordSet || entry == AdminEntry::PasswordAccepted;
}

QString HashPassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    const QByteArray bytes = password.toUtf8();
    // crypto_pwhash_str writes a zero-terminated string into this buffer, and fromLatin1 reads it
    // up to that zero.
    char hash[crypto_pwhash_STRBYTES];
    // Any nonzero result, for example when the interactive memory limit cannot be allocated, gives
    // an empty string. ChangePassword reports that as Failed and stores nothing.
    if (crypto_pwhash_str(hash, bytes.constData(), quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool PasswordMatches(const QString &password, const QString &stored)
{
    if (password.isEmpty() || stored.isEmpty() || !sodiumReady())
        return false;
    // The verifier reads a C string of at most crypto_pwhash_STRBYTES bytes; anything
    // longer, or not plain ASCII, is no hash we wrote.
    const QByteArray hash = stored.toLatin1();
    // The size must stay strictly below crypto_pwhash_STRBYTES so that a terminating zero still
    // fits after copying. An embedded zero would make the verifier read a shorter string than the
    // one stored.
    if (hash.size() >= qsizetype(crypto_pwhash_STRBYTES) || hash.contains('\0') ||
        QString::fromLatin1(hash) != stored)
        return false;
    // Zero-filled, so the bytes after the copied hash terminate the C string.
    char text[crypto_pwhash_STRBYTES] = {};
    std::copy(hash.cbegin(), hash.cend(), text);
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(text, bytes.constData(), quint64(bytes.size())) == 0;
}

AdminEntry EnterAdministratorMode(ProgramState &state, PasswordPrompt &prompt, Feedback &feedback,
                                  const std::function<void()> &showAdministration)
{
    // No settings are read here, so an existing administrator session never sees the prompt again.
    if (state.administratorMode) {
        if (showAdministration)
            showAdministration();
        return AdminEntry::AlreadyAdministrator;
    }

    const QString stored =
        DataSettings(state.places.dataDir).ReadDataSetting(kPasswordSection, kPasswordKey);
    // An empty stored value means no password, so mode is granted without a prompt.
    // ChangePassword's removal writes exactly that value.
    if (stored.isEmpty()) {
        feedback.mesaj(kAdminHeading, kNoPasswordText, Feedback::Ok, MessageKind::Warning);
        state.administratorMode = true;
        return AdminEntry::NoPasswordSet;
    }

    const PromptAnswer answer = prompt.InputQuery2();
    // Closing the prompt shows no message and leaves state untouched.
    if (!answer.confirmed)
        return AdminEntry::PromptClosed;
    if (PasswordMatches(answer.text, stored)) {
        state.administratorMode = true;
        return AdminEntry::PasswordAccepted;
    }
    feedback.mesaj(kWrongPasswordHeading, kWrongPasswordText, Feedback::Ok, MessageKind::Error);
    return AdminEntry::PasswordRefused;
}

PasswordChange ChangePassword(const DataSource &dataDir, const QString &newPassword,
                              const QString &again, Feedback &feedback,
                              const std::function<void()> &beep)
{
    // The comparison comes before the emptiness test, so one empty field and one filled field
    // count as a mismatch, not a removal.
    if (newPassword != again) {
        feedback.mesaj(kChangeErrorHeading, kMismatchText, Feedback::Ok, MessageKind::Error);
        if (beep)
            beep();
        return PasswordChange::Mismatch;
    }

    const DataSettings settings(dataDir);
    // Both fields are equal here, so both are empty.
    if (newPassword.isEmpty()) {
        const Answer answer = feedback.mesaj(kChangeErrorHeading, kRemoveQuestionText,
                                             Feedback::Yes | Feedback::No, MessageKind::Warning);
        if (answer != Answer::Yes)
            return PasswordChange::RemovalDeclined;
        settings.WriteDataSetting(kPasswordSection, kPasswordKey, QString());
        return PasswordChange::Removed;
    }

    const QString hash = HashPassword(newPassword);
    if (hash.isEmpty()) {
        feedback.mesaj(kHashFailedHeading, kHashFailedText, Feedback::Ok, MessageKind::Error);
        return PasswordChange::Failed;
    }
    // Only the hash is written, never the typed text.
    settings.WriteDataSetting(kPasswordSection, kPasswordKey, hash);
    feedback.mesaj(kChangedHeading, kChangedText, Feedback::Ok, MessageKind::Information);
    return PasswordChange::Changed;
}
