#pragma once

class QWidget;

namespace kestrevale {

// Puts the Tab stops inside `root` in the order they are shown, top to bottom as they are laid
// out among their parents. Qt walks controls in the order they joined the window, so a row built
// later (a label the rail lists once labels arrive) would otherwise come after everything built
// before it, wherever it shows. Call it after building or rebuilding such a part.
void followShownOrder(QWidget &root);

} // namespace kestrevale
