#pragma once

#include <QIcon>

enum class CommandPicture {
    Contracts,
    Reports,
    Utilities,
    AdministrationLocked,
    AdministrationOpen,
    Exit
};

// The pictures of the command bar, drawn at run time so that they scale on any screen.
QIcon CommandIcon(CommandPicture picture);
