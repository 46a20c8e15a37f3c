#include <QApplication>
#include <QStringList>

// Pirelo is started by Tarvelo with four parameters: product number, version, county
// position and council name. Without all four there is nothing to ask the server, and the
// updater ends at once.
namespace {
constexpr int kParameterCount = 4;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Actualizare 2013"));
    const QStringList parameters = QApplication::arguments().mid(1);
    if (parameters.size() < kParameterCount)
        return 0;
    // The check itself, its notification-area icon and its status window come with the
    // update exchange; until then the updater has nothing more to do.
    return 0;
}
