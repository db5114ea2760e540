// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The Chimlark32 developers
#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace chimlark {

// Loads the qtbase_ja catalogue and installs it in the application object, which must therefore
// exist already.
bool installJapaneseQtTranslations()
{
    // The application owns the translator, which has to stay alive while installed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace chimlark
