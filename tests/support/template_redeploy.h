#pragma once

#include "admin/administration.h"
#include "file_helpers.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"

#include <QDir>
#include <QTest>

// A shipped template the user edited is kept by the next start, and the administration writes
// the shipped one again over the edit. Ends the running test on the first check that fails.
inline void CheckEditedTemplateKeptAndRestored(const Places &places, ReportTemplate which,
                                               const QString &fileName)
{
    QCOMPARE(TemplateFileName(which), fileName);
    const QString path = QDir(places.dataFilesDir()).filePath(fileName);
    const QByteArray shipped = readFile(path);
    QVERIFY(!shipped.isEmpty());
    writeFile(path, "edited");
    DeployFiles(places);
    QCOMPARE(readFile(path), QByteArray("edited"));
    ScriptedFeedback feedback;
    QVERIFY(RestoreTemplate(places.dataFilesDir(), which, feedback));
    QVERIFY(readFile(path) == shipped);
}
