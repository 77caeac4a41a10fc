#ifndef ZUCPUINFOTRANSLATION_H
#define ZUCPUINFOTRANSLATION_H

//! \file zucpuinfotranslation.h
//! The component's texts in the user's language: zuCpuInfoLoadTranslation().

#include "zucpuinfoglobal.h"

#include <QtCore/QLocale>

//! Puts the component's texts (the meters' tooltips and their accessible
//! names and descriptions) into the language of the given locale, for the
//! whole running application:
//!
//!     QApplication app(argc, argv);
//!     zuCpuInfoLoadTranslation();                  // the user's language
//!     zuCpuInfoLoadTranslation(QLocale("de_DE"));  // or a chosen one
//!
//! The translations are built into the library, so nothing has to be found
//! on disk. The locale's languages (QLocale::uiLanguages(), most preferred
//! first) are tried in turn, each also without its country or script; the
//! first one the component has a translation for is installed in the
//! application as a QTranslator that the application owns. It replaces the
//! one that an earlier call installed. Meters that exist already take up
//! the new language when the event loop next runs (QEvent::LanguageChange);
//! tooltips are always shown in the current one.
//!
//! Returns true when the component's texts are now in the locale's
//! language: a translation was installed, or the first language that counts
//! is English (or the C locale), the texts' own language, in which case an
//! earlier translation is taken out again. Returns false, and changes
//! nothing, when there is no translation for any of the languages, or when
//! no application object exists yet.
//!
//! Call it from the application's thread, after the application object has
//! been built. The compiled translations are also installed as files
//! (`share/zucpuinfo-qt<major>/translations/zucpuinfo_<language>.qm`), for hosts that
//! load translators themselves.
ZUCPUINFO_EXPORT bool zuCpuInfoLoadTranslation(const QLocale &locale = QLocale());

#endif // ZUCPUINFOTRANSLATION_H
