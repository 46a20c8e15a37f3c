// "Copiere date" driven through its widgets on the test cluster: the data in use copied out to
// a folder, data brought into an empty server in use only after a "Da" to a question that
// opens on "Nu", a refusal shown in an error box, and an empty field pointed at.

#include "admin/data_copy_window.h"
#include "file_helpers.h"
#include "local_state.h"
#include "scripted_feedback.h"
#include "small_council.h"
#include "source_content.h"
#include "storage/server/server_schema.h"
#include "test_data_source.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

// Each test builds a TCopiereDate over a ProgramState and the shared ScriptedFeedback, clicks its
// copy button, then checks the dialog's result, the copied content and the messages the feedback
// recorded.
class DataCopyWindowTest : public QObject
{
    Q_OBJECT

private:
    // Made anew in init, so every folder a test names through path() starts out absent and is
    // removed with the directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The council's state: its data directory is what gets copied out, or brought into the server.
    std::unique_ptr<ProgramState> m_council;
    ScriptedFeedback m_feedback;

    QString path(const QString &name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // LocalStateIn roots the state's folders under "council"; MakeSmallCouncil then gives its
        // data directory the content that later comparisons check copies against.
        m_council = std::make_unique<ProgramState>(LocalStateIn(path(QStringLiteral("council"))));
        MakeSmallCouncil(*m_council);
        // Reset for each test so the questions and answers of an earlier test do not change counts
        // such as questions().size().
        m_feedback = ScriptedFeedback();
    }

    void copiesTheDataInUseToAFolder()
    {
        TCopiereDate dialog(nullptr, *m_council, m_feedback);
        const QString folder = path(QStringLiteral("copie"));
        // The path is typed with native separators, as a clerk would type it; the copy must still
        // land in that same folder.
        dialog.otherData()->setText(QDir::toNativeSeparators(folder));
        QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
        // A successful copy accepts the dialog, and the single information question recorded is
        // the box telling the clerk it was done.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(SourceContent(DataSource::folder(folder)),
                 SourceContent(m_council->places.dataDir));
        QCOMPARE(m_feedback.questions().size(), 1);
        QCOMPARE(m_feedback.questions().first().kind, MessageKind::Information);
    }

    void bringsDataInOnlyAfterYes()
    {
        // A second state whose data source is a test server holding only the schema, so its count
        // of contracts shows whether anything was brought in.
        ProgramState onServer = LocalStateIn(path(QStringLiteral("station")));
        onServer.places.dataDir = TestDataSource(path(QStringLiteral("server")));
        EnsureServerSchema(onServer.places.dataDir.text());
        TCopiereDate dialog(nullptr, onServer, m_feedback);
        // With copyIn checked the direction turns: the folder in otherData is the source and the
        // state's own data the target.
        dialog.copyIn()->setChecked(true);
        dialog.otherData()->setText(m_council->places.dataDir.text());

        // The No is matched to the question by that text; after it the server must still hold no
        // contracts.
        m_feedback.answer(Answer::No, QStringLiteral("vor deveni datele curente"));
        QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
        // The question opens on No, so pressing Enter alone cannot replace the data in use.
        QVERIFY(m_feedback.questions().first().defaultNo());
        QCOMPARE(Table<Contract>(onServer.places.dataDir).count(), 0);

        m_feedback.answer(Answer::Yes);
        QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
        QCOMPARE(SourceContent(onServer.places.dataDir), SourceContent(m_council->places.dataDir));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void refusalIsShownAndEmptyFieldPointedAt()
    {
        TCopiereDate dialog(nullptr, *m_council, m_feedback);
        // With the field empty, the click records a problem tied to otherData and asks no
        // question, which is why the question count below is still one.
        QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
        QCOMPARE(m_feedback.problems().size(), 1);
        QCOMPARE(m_feedback.problems().first().control.data(), dialog.otherData());

        // A folder that holds data is refused, and the dialog stays for another try.
        const QString held = path(QStringLiteral("held"));
        QDir().mkpath(held);
        // A single settings file is enough for the folder to count as already holding data.
        writeFile(held + QStringLiteral("/TVLO.set"), "[56]\r\nVER=1\r\n");
        dialog.otherData()->setText(held);
        QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
        QCOMPARE(m_feedback.questions().size(), 1);
        QCOMPARE(m_feedback.questions().first().kind, MessageKind::Error);
        QVERIFY(m_feedback.questions().first().text.contains(QLatin1String("contine deja")));
        // The dialog was not accepted, and the folder still holds only its one file, so nothing
        // was written into it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(filesOf(held).size(), 1);
    }
};

// QTEST_MAIN supplies a main that creates the application object the widgets need and runs each
// private slot, calling init before each one.
QTEST_MAIN(DataCopyWindowTest)
#include "data_copy_window_test.moc"
