/*
 * Formats whole numbers through Qt's Greek locale, whatever the default locale is.
 */
#include "platform/greek_number.h"

#include <QLocale>

namespace vorbelle {

QString GreekNumber(int64_t n) { return QLocale(QLocale::Greek).toString(qlonglong(n)); }

}  // namespace vorbelle
