/*
 * Makes the German locale the default and installs Qt's German qtbase translation from Qt's
 * translation folder, keeping only a translator that both loaded and installed. previous_ is
 * constructed before the body, so it holds the earlier default locale, which the destructor
 * restores after removing the translators.
 */
#include "framework/core/GermanLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

GermanLanguage::GermanLanguage()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalog : {"qtbase"}) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(german, QLatin1String(catalog), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator.get()))
            translators_.push_back(std::move(translator));
    }
}

GermanLanguage::~GermanLanguage()
{
    for (const auto& translator : translators_)
        QCoreApplication::removeTranslator(translator.get());
    QLocale::setDefault(previous_);
}
