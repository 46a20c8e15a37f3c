/*
 * Carries out the administration window's commands without any widgets of their own. It reads and
 * writes the council's locality in the data settings, and the network folder (SERVER), the
 * database server text (SERVERDB) and the backup folder (CALESALVARI) in the machine settings. It
 * also restores the report templates in the data files folder. Each command checks its input first
 * and shows any refusal through Feedback. Choosing a network folder empties SERVERDB, and choosing
 * a database server empties SERVER, so the setting chosen last is the one the next start follows.
 * Commands that return true leave ending the program to their caller.
 */
#include "admin/administration.h"

#include "common/council_data.h"
#include "common/feedback.h"
#include "common/input_checks.h"
#include "common/list_helpers.h"
#include "contracts/contract_rules.h"
#include "contracts/identity_codes.h"
#include "platform/machine_paths.h"
#include "platform/safe_file.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/data_source.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_schema.h"
#include "storage/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

// The program's own copies of the templates are resources of the storage library, which a
// static library must register by hand; this must stand outside a namespace.
static void registerTemplateResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// Keys of the CONST section that only this file reads and writes; the council's other keys are
// shared through the included headers.
const QString kLocalityTypeKey = QStringLiteral("TIPLOC");
const QString kCountyKey = QStringLiteral("JUDET");
const QString kCouncilKey = QStringLiteral("COMUNA");

// Reads a stored list position, falling back to 0 for anything outside the list. With the three
// locality types, a stored 5 or -1 reads as 0 (COMUNA), so a combo box is never given an index it
// does not have.
int storedPosition(const DataSettings &settings, const QString &key, qsizetype count)
{
    const qint64 position = settings.ReadDataNumber(kConstSection, key).wholePart();
    return position >= 0 && position < count ? int(position) : 0;
}

// Canonical form of a folder for comparing. canonicalFilePath resolves links but is empty for a
// folder that does not exist, so the absolute path is used then.
QString comparable(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

bool sameFolder(const QString &a, const QString &b)
{
    // An empty side never matches, so an unset data folder cannot make every choice look like the
    // data folder.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The cheap comparison comes first; the canonical one also catches the same folder reached
    // through a link or a relative path. Both ignore case, as folder names on Windows do.
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0 ||
           comparable(a).compare(comparable(b), Qt::CaseInsensitive) == 0;
}

// "-" and blanks both mean nothing is set, so "  -", which the window shows after a disconnect,
// counts as empty too.
bool nothingShown(const QString &shownText)
{
    const QString text = shownText.trimmed();
    return text.isEmpty() || text == kNoFolderText;
}

bool confirmed(Feedback &feedback, const QString &heading, const QString &text)
{
    // Only an explicit Yes counts; No or closing the box leaves the caller doing nothing.
    return feedback.mesaj(heading, text, Feedback::Yes | Feedback::No, MessageKind::Confirmation) ==
           Answer::Yes;
}

// A file of our own in the folder, written and removed again. A file of that name the user
// keeps there is never touched.
bool folderTakesFiles(const QString &folder)
{
    // A missing folder is refused before QTemporaryFile is tried, because the temporary file would
    // not create the folder.
    if (!QFileInfo(folder).isDir())
        return false;
    // The XXXXXX part becomes a fresh unique name, and the QTemporaryFile removes its file when
    // probe goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/test_XXXXXX.txt"));
    // All three steps must succeed: opening creates the file, and write and flush prove that four
    // bytes really went in.
    return probe.open() && probe.write("test") == 4 && probe.flush();
}

const QString kDatabaseServerHeading = QStringLiteral("Server de baze de date");

} // namespace

const QStringList &LocalityTypes()
{
    // The order is stored data: TIPLOC keeps the position, so inserting a type here would change
    // what every stored locality means.
    static const QStringList types = {QStringLiteral("COMUNA"), QStringLiteral("ORASUL"),
                                      QStringLiteral("MUNICIPIUL")};
    return types;
}

const QStringList &AdministrationCounties()
{
    return ContractCounties();
}

Locality ReadLocality(const DataSource &dataDir)
{
    // One DataSettings serves every read, and each value comes from the CONST section of the data
    // directory's settings.
    const DataSettings settings(dataDir);
    Locality locality;
    // The list sizes bound the stored positions, so a settings file from a larger list still gives
    // valid indexes.
    locality.type = storedPosition(settings, kLocalityTypeKey, LocalityTypes().size());
    locality.county = storedPosition(settings, kCountyKey, AdministrationCounties().size());
    locality.name = settings.ReadDataSetting(kConstSection, kCouncilKey);
    locality.fiscalCode = settings.ReadDataSetting(kConstSection, kCouncilFiscalCodeKey);
    locality.address = settings.ReadDataSetting(kConstSection, kCouncilAddressKey);
    locality.receiptSeries = settings.ReadDataSetting(kConstSection, kReceiptSeriesKey);
    return locality;
}

void StoreLocality(const DataSource &dataDir, const Locality &locality)
{
    const DataSettings settings(dataDir);
    // Positions are written as whole numbers in the fixed-point form that storedPosition reads
    // back with wholePart.
    settings.WriteDataNumber(kConstSection, kLocalityTypeKey,
                             FixedPoint4::fromWhole(locality.type));
    settings.WriteDataNumber(kConstSection, kCountyKey, FixedPoint4::fromWhole(locality.county));
    // The name goes through StoredCouncilName, so a name checked against it elsewhere compares
    // equal to what is stored here.
    settings.WriteDataSetting(kConstSection, kCouncilKey, StoredCouncilName(locality.name));
    settings.WriteDataSetting(kConstSection, kCouncilFiscalCodeKey,
                              CleanText(locality.fiscalCode).toUpper());
    settings.WriteDataSetting(kConstSection, kCouncilAddressKey, CleanText(locality.address));
    settings.WriteDataSetting(kConstSection, kReceiptSeriesKey,
                              CleanText(locality.receiptSeries).toUpper());
}

QString StoredCouncilName(const QString &typed)
{
    return CleanText(typed).toUpper();
}

bool CouncilFiscalCodeAccepted(const QString &typed)
{
    // Blank or whitespace-only text is accepted without calling IsValidFiscalCode.
    return typed.trimmed().isEmpty() || IsValidFiscalCode(typed);
}

QStringList DefaultBackupCandidates()
{
#ifdef Q_OS_WIN
    QStringList candidates;
    // Drive C is not among the candidates, and the letters are tried in this order by
    // ChooseDefaultBackupFolder.
    for (const char drive : {'D', 'E', 'F', 'G'})
        candidates.append(QStringLiteral("%1:/Salvari_Tarvelo").arg(QLatin1Char(drive)));
    return candidates;
#else
    return {QDir::homePath() + QStringLiteral("/Salvari_Tarvelo")};
#endif
}

QString ChooseDefaultBackupFolder(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        // An existing folder is taken as it is; otherwise mkpath creates it with any missing
        // parents. A drive that is absent fails mkpath, and the next candidate is tried.
        if (QFileInfo(candidate).isDir() || QDir().mkpath(candidate))
            return candidate;
    }
    return {};
}

AdministrationFields LoadAdministrationFields(const Places &places,
                                              const QStringList &backupCandidates)
{
    const MachineSettings machine(places.machineDir);
    AdministrationFields fields;

    // A stored "-" is not empty, so a backup turned off by DisableBackupFolder stays off and no
    // default is chosen again.
    QString backup = machine.ReadMachineSetting(kBackupFolderKey);
    if (backup.isEmpty()) {
        backup = ChooseDefaultBackupFolder(backupCandidates);
        // Only a usable default is written. With none, the setting stays empty and the next load
        // tries the candidates again.
        if (!backup.isEmpty())
            machine.WriteMachineSetting(kBackupFolderKey, QDir::toNativeSeparators(backup));
        // The value is read back so that the label shows exactly the stored text, with native
        // separators, rather than the candidate as listed.
        backup = machine.ReadMachineSetting(kBackupFolderKey);
    }
    fields.backupText = backup.isEmpty() ? kNoFolderText : backup;

    const QString server = machine.ReadMachineSetting(kServerKey);
    // In network work the data folder actually in use is shown, which can differ from the stored
    // SERVER text.
    if (places.isNetworkWork() && places.dataDir.isFolder())
        fields.serverText = QDir::toNativeSeparators(places.dataDir.folderPath());
    else
        fields.serverText = server.isEmpty() ? kNoFolderText : server;
    // A password written into the settings by hand is not shown; the text then shown is refused
    // until the password is taken out of it.
    fields.databaseServerText = machine.ReadMachineSetting(kDatabaseServerSetting);
    // Only a text with a password is replaced by ServerDisplayName; empty, malformed or other
    // texts are shown as stored.
    if (FindServerTextProblem(fields.databaseServerText) == ServerTextProblem::HoldsPassword)
        fields.databaseServerText = ServerDisplayName(fields.databaseServerText);

    fields.locality = ReadLocality(places.dataDir);
    return fields;
}

QString ChosenFolder(const QString &folder)
{
    QString result = folder;
    // Trailing separators are removed one at a time, but a drive root keeps its own. "D:/Date//"
    // becomes "D:/Date", "C:/" stays "C:/", and "/" stays because a single character is never
    // chopped.
    while (result.size() > 1 &&
           (result.endsWith(QLatin1Char('/')) || result.endsWith(QLatin1Char('\\'))) &&
           !result.endsWith(QLatin1String(":/")) && !result.endsWith(QLatin1String(":\\")))
        result.chop(1);
    return result;
}

bool ConnectServer(const Places &places, const QString &folder, Feedback &feedback)
{
    // Refuses the data folder in use and the local data folder: pointing the program at either of
    // them as its server would have it treat its own data as a network copy.
    if ((places.dataDir.isFolder() && sameFolder(folder, places.dataDir.folderPath())) ||
        sameFolder(folder, places.nonNetworkDataDir)) {
        feedback.mesaj(QStringLiteral("Selectare Cale salvari"),
                       QStringLiteral("Nu puteti salva aici!"), Feedback::Ok, MessageKind::Error);
        return false;
    }
    // The same test as every start makes, so that a folder accepted here never fails the next
    // start, where the clerk could no longer reach this window.
    if (!HoldsWholeDatabase(folder)) {
        feedback.mesaj(QStringLiteral("Conectare server"),
                       QStringLiteral("Baza de date %1\nNU este corecta!\nVerificati ce-ati ales!")
                           .arg(QDir::toNativeSeparators(folder)),
                       Feedback::Ok, MessageKind::Error);
        return false;
    }
    // One place of work is chosen at a time: a database server left set would win at the next
    // start over the folder just chosen.
    const MachineSettings machine(places.machineDir);
    // SERVER is kept with native separators, as LoadAdministrationFields shows it.
    machine.WriteMachineSetting(kServerKey, QDir::toNativeSeparators(folder));
    // SERVERDB is emptied only after SERVER is written, and only after both checks passed.
    machine.WriteMachineSetting(kDatabaseServerSetting, QString());
    feedback.mesaj(QStringLiteral("Conectat la server"),
                   QStringLiteral("Conectarea la server a reusit!\nPorniti programul din nou !"),
                   Feedback::Ok, MessageKind::Information);
    return true;
}

bool DisconnectServer(const Places &places, const QString &shownText, Feedback &feedback,
                      QObject *control)
{
    // The shown text is tested, not the setting; in network work the label shows the data folder
    // rather than SERVER.
    if (nothingShown(shownText)) {
        feedback.showProblem(control, QStringLiteral("Nu aveti ce sterge."));
        return false;
    }
    if (!confirmed(feedback, QStringLiteral("Stergere cale server"),
                   QStringLiteral("Doriti sa va deconectati de la server?")))
        return false;
    // Only SERVER is emptied; SERVERDB is left as it was.
    MachineSettings(places.machineDir).WriteMachineSetting(kServerKey, QString());
    feedback.mesaj(QStringLiteral("Deconectat de la server"),
                   QStringLiteral("Sunteti deconectat de la server!\nPorniti programul din nou !"),
                   Feedback::Ok, MessageKind::Information);
    return true;
}

ServerTextProblem FindServerTextProblem(const QString &text, QString *detail)
{
    const QString trimmed = text.trimmed();
    // The checks run from cheapest to the one that asks libpq to parse, and the first problem
    // found is returned.
    if (trimmed.isEmpty())
        return ServerTextProblem::Empty;
    if (!IsServerSource(trimmed))
        return ServerTextProblem::NotConnectionText;
    QString error;
    // ConnectionTextKeywords gives the keyword names of the text, or nothing with libpq's error
    // filled in.
    const std::optional<QStringList> keywords = ConnectionTextKeywords(trimmed, &error);
    if (!keywords) {
        // detail is written only for a malformed text and only when the caller asked for it; other
        // results leave it untouched.
        if (detail)
            *detail = error.trimmed();
        return ServerTextProblem::Malformed;
    }
    // Only the keyword names are checked, so a text naming the password keyword, or sslpassword
    // for a client key, is refused whatever its value.
    const bool password = keywords->contains(QStringLiteral("password")) ||
                          keywords->contains(QStringLiteral("sslpassword"));
    return password ? ServerTextProblem::HoldsPassword : ServerTextProblem::None;
}

QString ServerTextProblemMessage(ServerTextProblem problem, const QString &detail)
{
    switch (problem) {
    case ServerTextProblem::None:
        return {};
    case ServerTextProblem::Empty:
        return QStringLiteral("Scrieti textul de conectare la serverul de baze de date.");
    case ServerTextProblem::NotConnectionText:
        return QStringLiteral("Textul nu este o conectare la un server de baze de date.\n"
                              "Scrieti de exemplu service=tarvelo, host=server dbname=baza "
                              "user=utilizator sau postgresql://utilizator@server/baza.");
    case ServerTextProblem::Malformed:
        return QStringLiteral("Textul de conectare nu este corect: %1").arg(detail);
    case ServerTextProblem::HoldsPassword:
        return QStringLiteral(
            "Textul de conectare contine o parola, iar programul nu pastreaza parole.\n"
            "Scoateti parola din text si puneti-o in fisierul ~/.pgpass al utilizatorului "
            "(pe Windows %APPDATA%\\postgresql\\pgpass.conf), sau folositi un serviciu din "
            "pg_service.conf, autentificarea peer sau un certificat.");
    }
    // Reached only for a value outside the enumerators, which gets no message.
    return {};
}

bool UseDatabaseServer(const Places &places, const QString &text, Feedback &feedback)
{
    // The trimmed text is both checked and stored, so surrounding blanks never reach the settings.
    const QString source = text.trimmed();
    QString detail;
    const ServerTextProblem problem = FindServerTextProblem(source, &detail);
    if (problem != ServerTextProblem::None) {
        feedback.mesaj(kDatabaseServerHeading, ServerTextProblemMessage(problem, detail),
                       Feedback::Ok, MessageKind::Error);
        return false;
    }
    // The same check as every start makes, so that a server accepted here does not fail the
    // next start for a reason that could have been told now.
    const ServerCheckResult check = CheckServer(source);
    if (!check.accepted) {
        feedback.mesaj(kServerErrorHeading,
                       check.message + QStringLiteral("\nSetarea nu a fost memorata."),
                       Feedback::Ok, MessageKind::Error);
        return false;
    }
    const MachineSettings machine(places.machineDir);
    // SERVERDB is written before SERVER is emptied, and only after the server itself accepted the
    // text.
    machine.WriteMachineSetting(kDatabaseServerSetting, source);
    // Emptying SERVER keeps a network folder from being chosen at the next start in place of this
    // server.
    machine.WriteMachineSetting(kServerKey, QString());
    feedback.mesaj(QStringLiteral("Conectat la server"),
                   check.message +
                       QStringLiteral("\nProgramul va lucra pe serverul de baze de date %1.\n"
                                      "Porniti programul din nou !")
                           .arg(ServerDisplayName(source)),
                   Feedback::Ok, MessageKind::Information);
    return true;
}

bool StopUsingDatabaseServer(const Places &places, Feedback &feedback, QObject *control)
{
    const MachineSettings machine(places.machineDir);
    // The setting is tested, not the field, so text typed but never stored does not count as
    // something to remove.
    if (machine.ReadMachineSetting(kDatabaseServerSetting).trimmed().isEmpty()) {
        feedback.showProblem(control, QStringLiteral("Nu aveti ce sterge."));
        return false;
    }
    if (!confirmed(feedback, kDatabaseServerHeading,
                   QStringLiteral("Doriti sa renuntati la serverul de baze de date si sa lucrati "
                                  "local?")))
        return false;
    machine.WriteMachineSetting(kDatabaseServerSetting, QString());
    // A restart is asked for only when the program is working on the server now; otherwise nothing
    // in use changes.
    feedback.mesaj(QStringLiteral("Deconectat de la server"),
                   places.dataDir.isServer()
                       ? QStringLiteral("Serverul de baze de date nu mai este folosit!\n"
                                        "Porniti programul din nou !")
                       : QStringLiteral("Serverul de baze de date nu mai este folosit!"),
                   Feedback::Ok, MessageKind::Information);
    return true;
}

bool BackupFolderMayChange(const Places &places, Feedback &feedback)
{
    // Outside network work a backup folder may always be chosen.
    if (!places.isNetworkWork())
        return true;
    feedback.mesaj(QStringLiteral("Salvare Automata"),
                   QStringLiteral("Numai Serverul poate salva automat!"), Feedback::Ok,
                   MessageKind::Error);
    return false;
}

bool SetBackupFolder(const Places &places, const QString &folder, Feedback &feedback)
{
    const QString shown = QDir::toNativeSeparators(folder);
    // The folder is tested with a real file before anything is stored.
    if (!folderTakesFiles(folder)) {
        feedback.mesaj(QStringLiteral("Stabilire cale salvari"),
                       QStringLiteral("Nu pot scrie in %1 !\nAlegeti alta cale, unde sa pot scrie!")
                           .arg(shown),
                       Feedback::Ok, MessageKind::Error);
        return false;
    }
    // The shown, native-separator form is what gets stored.
    MachineSettings(places.machineDir).WriteMachineSetting(kBackupFolderKey, shown);
    feedback.mesaj(QStringLiteral("Salvari automate"),
                   QStringLiteral("Calea pentru Salvari Automate este acum \n%1.").arg(shown),
                   Feedback::Ok, MessageKind::Information);
    return true;
}

bool DisableBackupFolder(const Places &places, const QString &shownText, Feedback &feedback,
                         QObject *control)
{
    // Fewer than two characters, such as "-" or nothing, already means that no backup folder is
    // set.
    if (shownText.trimmed().size() < 2) {
        feedback.showProblem(control, QStringLiteral("Salvarea automata este deja dezactivata."));
        return false;
    }
    if (!confirmed(feedback, QStringLiteral("Stergere cale salvari"),
                   QStringLiteral("Doriti sa dezactivati salvarea automata?")))
        return false;
    // "-" is written rather than an empty text, so LoadAdministrationFields does not choose a
    // default folder again at the next start.
    MachineSettings(places.machineDir).WriteMachineSetting(kBackupFolderKey, kNoFolderText);
    feedback.mesaj(QStringLiteral("Salvare Automata"),
                   QStringLiteral("Salvarea automata a fost dezactivata!"), Feedback::Ok,
                   MessageKind::Information);
    return true;
}

QString TemplateFileName(ReportTemplate which)
{
    switch (which) {
    case ReportTemplate::Receipt:
        return QStringLiteral("ModelChitanta.rtf");
    case ReportTemplate::CalculationSheet:
        return QStringLiteral("FisaCalcul.xls");
    case ReportTemplate::Ageing:
        return QStringLiteral("Vechime.xls");
    case ReportTemplate::PaymentNotice:
        return QStringLiteral("ModelInstiintare.rtf");
    }
    // Reached only for a value outside the four templates; callers then look up an empty file
    // name.
    return {};
}

QString PrepareTemplateEditing(const QString &templatesDir, ReportTemplate which)
{
    // The receipt is marked as edited as soon as editing is asked for, before the file is looked
    // up and even if the user then changes nothing.
    if (which == ReportTemplate::Receipt)
        DataSettings(DataSource::folder(templatesDir))
            .WriteDataSetting(kConstSection, kReceiptEditedKey, QStringLiteral("DA"));
    const QString path = ResolveNoCase(templatesDir, TemplateFileName(which));
    // An empty path tells the caller that there is nothing to open.
    return QFileInfo(path).isFile() ? path : QString();
}

bool RestoreTemplate(const QString &templatesDir, ReportTemplate which, Feedback &feedback)
{
    // Registration must happen before the resource path below can be opened.
    registerTemplateResources();
    const QString name = TemplateFileName(which);
    const QString target = ResolveNoCase(templatesDir, name);
    // The program's copy is looked up under :/deploy/ by the same file name as the template on
    // disk.
    QFile source(QStringLiteral(":/deploy/") + name);
    QString problem;
    if (!source.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("Programul nu are modelul initial %1.").arg(name);
    } else {
        // writeWhole gives back an error text, which is empty on success, so a single test below
        // covers both a missing copy and a failed write.
        problem = SafeFile::writeWhole(target, source.readAll(),
                                       QStringLiteral("Nu pot scrie fisierul %1: %2"),
                                       QStringLiteral("Nu pot scrie fisierul."));
    }
    if (!problem.isEmpty()) {
        feedback.mesaj(QStringLiteral("Initializare model"), problem, Feedback::Ok,
                       MessageKind::Error);
        return false;
    }
    // The edited flag goes back to NU only once the receipt template was written successfully.
    if (which == ReportTemplate::Receipt)
        DataSettings(DataSource::folder(templatesDir))
            .WriteDataSetting(kConstSection, kReceiptEditedKey, QStringLiteral("NU"));
    feedback.mesaj(QStringLiteral("Initializare model"),
                   QStringLiteral("\nModelul de listare a fost refacut."), Feedback::Ok,
                   MessageKind::Information);
    return true;
}

void CheckLocality(const QString &councilName, Feedback &feedback,
                   const std::function<void()> &showAdministration)
{
    // A council name that is not blank asks nothing.
    if (!councilName.trimmed().isEmpty())
        return;
    const Answer answer = feedback.mesaj(
        QStringLiteral("Atentionare"),
        QStringLiteral(
            "Nu ati completat denumirea primariei la Administrare!\nDoriti sa o completati acum?"),
        Feedback::Yes | Feedback::No, MessageKind::Warning);
    // An empty function is allowed and simply does nothing after Yes.
    if (answer == Answer::Yes && showAdministration)
        showAdministration();
}
