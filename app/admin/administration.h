#pragma once

#include "storage/data_source.h"

#include <QString>
#include <QStringList>

#include <functional>

class Feedback;
class QObject;
struct Places;

// The council's locality as the administration window keeps it in the data settings file
// (section CONST): positions in LocalityTypes() and AdministrationCounties(), the name, and
// what receipts and notices print of the council (see common/council_data.h).
struct Locality
{
    int type = 0;          // TIPLOC
    int county = 0;        // JUDET
    QString name;          // COMUNA
    QString fiscalCode;    // CODFISCAL
    QString address;       // ADRESA_PRIMARIE
    QString receiptSeries; // SERIA_CHITANTA
};

// "COMUNA", "ORASUL", "MUNICIPIUL": TIPLOC is a position in this list.
const QStringList &LocalityTypes();
// The 42 counties; JUDET is a position in this list, so its order is part of the stored data.
const QStringList &AdministrationCounties();

// The locality stored in the data directory; a missing or unknown position reads as 0.
Locality ReadLocality(const DataSource &dataDir);
// Stores the positions, and the texts cleaned by CleanText: the name, the fiscal code and the
// receipt series in capitals, the address as typed.
void StoreLocality(const DataSource &dataDir, const Locality &locality);
// The council name as it is stored: CleanText of the field, in capitals.
QString StoredCouncilName(const QString &typed);
// A council's fiscal code may be left empty (the receipt then prints dots for the clerk to
// fill in by hand); one that is typed must be a valid fiscal code.
bool CouncilFiscalCodeAccepted(const QString &typed);
inline const QString kCouncilFiscalCodeProblem =
    QStringLiteral("Codul fiscal al primariei nu este corect!");

// Where the automatic backups go by default, in the order they are tried: on Windows the
// folders Salvari_Tarvelo of the drives D, E, F and G; elsewhere ~/Salvari_Tarvelo.
QStringList DefaultBackupCandidates();
// The first candidate that exists or can be created (it is created); empty when none can.
QString ChooseDefaultBackupFolder(const QStringList &candidates);

// The texts shown after "Cale Server :" and "Cale Salvari :" when nothing is set.
inline const QString kNoFolderText = QStringLiteral("-");

// What LoadAdministration puts into the window's fields.
struct AdministrationFields
{
    QString serverText;         // the network folder, the data directory of network work, or "-"
    QString databaseServerText; // SERVERDB (any password in it hidden); may be empty
    QString backupText;         // CALESALVARI, or "-"
    Locality locality;
};

// Reads the fields from the settings. With no CALESALVARI stored, the first usable default
// candidate is created and stored. StorageError when a settings file cannot be read or written.
AdministrationFields LoadAdministrationFields(const Places &places,
                                              const QStringList &backupCandidates);

// A folder as the chooser gave it, without a trailing separator (a root stays a root).
QString ChosenFolder(const QString &folder);

// "Modificare cale server.": checks the chosen folder (a whole database, as a start requires)
// and stores it as SERVER, in place of any database server. True when it was stored and the
// program must end so that the next start works on it; every refusal shows its box, stores
// nothing and writes nothing there.
[[nodiscard]] bool ConnectServer(const Places &places, const QString &folder, Feedback &feedback);

// "Stergere cale server. Lucru local.": `shownText` is the text after "Cale Server :" and
// `control` the label the balloon points at. True when SERVER was emptied and the program
// must end.
[[nodiscard]] bool DisconnectServer(const Places &places, const QString &shownText,
                                    Feedback &feedback, QObject *control);

// Why a database server's connection text cannot be stored, before any connection is tried.
enum class ServerTextProblem {
    None,
    Empty,
    NotConnectionText, // a folder or a plain name: neither a keyword string nor a URI
    Malformed,         // libpq cannot read it
    HoldsPassword,     // a password (or a client key's password) written in the text
};
// `detail` receives libpq's own words for a malformed text.
ServerTextProblem FindServerTextProblem(const QString &text, QString *detail = nullptr);
// The Romanian message of a problem; empty for None.
QString ServerTextProblemMessage(ServerTextProblem problem, const QString &detail = QString());

// "Verifica si foloseste": checks the text, then the server itself (CheckServer: it answers,
// lets us in, and its schema is empty or ours, whose tables are then made), and stores the
// text as SERVERDB in place of any network folder. True when it was stored and the program
// must start again to work on it; every refusal shows its box and stores nothing.
[[nodiscard]] bool UseDatabaseServer(const Places &places, const QString &text, Feedback &feedback);

// "Lucru local" of the database server: asks, then empties SERVERDB. True when it was emptied;
// `control` is where the balloon points when nothing is stored.
[[nodiscard]] bool StopUsingDatabaseServer(const Places &places, Feedback &feedback,
                                           QObject *control);

// "Modificare cale salvari automate." before the chooser opens: false (after the refusal box)
// in network work, where only the server makes automatic backups.
[[nodiscard]] bool BackupFolderMayChange(const Places &places, Feedback &feedback);
// After the chooser: the write test, then CALESALVARI. True when the folder was stored.
[[nodiscard]] bool SetBackupFolder(const Places &places, const QString &folder, Feedback &feedback);
// "Stergere cale salvari automate.": true when CALESALVARI became "-".
[[nodiscard]] bool DisableBackupFolder(const Places &places, const QString &shownText,
                                       Feedback &feedback, QObject *control);

// The report templates the window lets the user edit or restore.
enum class ReportTemplate { Receipt, CalculationSheet, Ageing, PaymentNotice };
QString TemplateFileName(ReportTemplate which);

// "Editare Model": records that the receipt template was edited (EDITAT_CHITANTA "DA") and
// returns the template's path for the desktop to open, or empty when the file is missing.
QString PrepareTemplateEditing(const QString &templatesDir, ReportTemplate which);

// "Refa Modelul initial": writes the template again from the program's copy (aside first, so
// a failed write leaves the edited file in place), stores EDITAT_CHITANTA "NU" for the receipt
// and tells the user. False, after an error box, when the copy could not be written.
[[nodiscard]] bool RestoreTemplate(const QString &templatesDir, ReportTemplate which,
                                   Feedback &feedback);

// Before the contract register opens: with no council name in the administration window,
// asks whether to fill it in now and, on "&Da", runs `showAdministration`.
void CheckLocality(const QString &councilName, Feedback &feedback,
                   const std::function<void()> &showAdministration);

// Keys and texts of the administration window.
inline const QString kServerKey = QStringLiteral("SERVER");
inline const QString kBackupFolderKey = QStringLiteral("CALESALVARI");
inline const QString kReceiptEditedKey = QStringLiteral("EDITAT_CHITANTA");
inline const QString kServerChooserTitle = QStringLiteral("Indicati baza de date din retea");
inline const QString kBackupChooserTitle = QStringLiteral("Indicati calea salvarilor automate");
