/*
 * Runs the suggestion exchange: it fills the window from the machine settings, shows it, and after
 * a delivered send saves the entered details back to them. The window's sender is deliver. deliver
 * fetches the request address into an answer file in the program directory, checks that file for
 * the success marker and then removes it.
 */
#include "suggestions/suggestions_module.h"

#include "common/feedback.h"
#include "common/list_helpers.h"
#include "contracts/contract_rules.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "suggestions/suggestion_fetch.h"
#include "suggestions/suggestion_request.h"
#include "suggestions/suggestion_window.h"
#include "update/update_settings.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
const QString kPhoneKey = QStringLiteral("Telefon_fax");
const QString kMailKey = QStringLiteral("Mail");
const QString kNameKey = QStringLiteral("SugestieNume");
const QString kLocalityKey = QStringLiteral("SugestieComuna");
} // namespace

SuggestionsModule::SuggestionsModule(ProgramState &state, Feedback &feedback)
    : m_state(state), m_feedback(feedback),
      m_window(std::make_unique<TSugestii>(
          feedback, [this](const SuggestionFields &fields) { return deliver(fields); }))
{
}

SuggestionsModule::~SuggestionsModule() = default;

QString SuggestionsModule::defaultLocality() const
{
    const DataSettings settings(m_state.places.dataDir);
    // The county is stored as a number and used as an index into the county list, so the result
    // reads "<COMUNA> / <county name>".
    const int county = settings.ReadDataNumber(kConstSection, QStringLiteral("JUDET")).wholePart();
    return settings.ReadDataSetting(kConstSection, QStringLiteral("COMUNA")) +
           QStringLiteral(" / ") + ContractCounties().value(county);
}

bool SuggestionsModule::deliver(const SuggestionFields &fields)
{
    const QString answerPath = m_state.places.programDir + QLatin1Char('/') + kAnswerFile;
    const int outcome =
        FetchToFile(SuggestionAddress(ServerAddress(m_state.places), fields), answerPath);
    bool delivered = false;
    // Only a stored answer is read; an answer file that cannot be opened counts as not delivered.
    if (outcome == FetchStored) {
        QFile answer(answerPath);
        if (answer.open(QIODevice::ReadOnly))
            delivered = AnswerDelivered(answer);
    }
    // Removed in every case, so an old answer can never be read as the reply to a later send.
    QFile::remove(answerPath);
    return delivered;
}

void SuggestionsModule::SendSuggestion()
{
    const MachineSettings settings(m_state.places.machineDir);
    // After a failed send the typed values stay in the fields; otherwise the saved details replace
    // whatever the last showing left.
    if (!m_keepTyped) {
        m_window->telefonFax()->setText(settings.ReadMachineSetting(kPhoneKey));
        m_window->mail()->setText(settings.ReadMachineSetting(kMailKey));
        m_window->nume()->setText(settings.ReadMachineSetting(kNameKey));
        m_window->comuna()->setText(settings.ReadMachineSetting(kLocalityKey));
    }
    // Applies in both cases, so an empty locality is always replaced by the configured one.
    if (m_window->comuna()->text().trimmed().isEmpty())
        m_window->comuna()->setText(defaultLocality());
    m_window->resetOutcome();
    m_window->exec();
    // When the window closes without a send, nothing is saved, no message is shown and m_keepTyped
    // keeps its value.
    if (!m_window->sendTried())
        return;

    m_keepTyped = !m_window->delivered();
    if (m_window->delivered()) {
        // A settings file that cannot be written must not hide that the message went.
        try {
            settings.WriteMachineSetting(kNameKey, m_window->nume()->text());
            settings.WriteMachineSetting(kPhoneKey, m_window->telefonFax()->text());
            settings.WriteMachineSetting(kMailKey, m_window->mail()->text());
            settings.WriteMachineSetting(kLocalityKey, m_window->comuna()->text());
        } catch (...) {
        }
        // Only the message is cleared; the saved personal details stay for the next suggestion.
        m_window->produs()->clear();
        m_feedback.mesaj(kSuggestionHeading, DeliveredText(), Feedback::Ok,
                         MessageKind::Information);
    } else {
        m_feedback.mesaj(kSuggestionHeading, NotDeliveredText(), Feedback::Ok, MessageKind::Error);
    }
}
