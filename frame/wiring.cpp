#include "frame/wiring.h"

#include "editor/keyloop.h"
#include "frame/errors.h"
#include "ui/menu.h"

void wireCommands() {}
