/*
 * Registers process-wide Qt font substitutions, so later QFont lookups of either the Chinese or
 * the Latin Windows name of a face resolve to the same installed family.
 */
#include "fonts.h"

#include <QFont>
#include <QStringList>

namespace ui {

void installFontSubstitutions() {
    const QString serif = QStringLiteral("Noto Serif CJK SC");
    const QString kai = QStringLiteral("AR PL UKai CN");
    const QString sans = QStringLiteral("Noto Sans CJK SC");
    QFont::insertSubstitutions(QStringLiteral("宋体"), {serif});
    QFont::insertSubstitutions(QStringLiteral("SimSun"), {serif});
    QFont::insertSubstitutions(QStringLiteral("楷体_GB2312"), {kai});
    QFont::insertSubstitutions(QStringLiteral("KaiTi"), {kai});
    QFont::insertSubstitutions(QStringLiteral("黑体"), {sans});
    QFont::insertSubstitutions(QStringLiteral("SimHei"), {sans});
}

} // namespace ui
