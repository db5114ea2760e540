/*
 * Builds a push button that takes focus without becoming its dialog's default.
 */
#include "commandbutton.h"

namespace chimlark {

CommandButton::CommandButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

} // namespace chimlark
