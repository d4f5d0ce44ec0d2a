// The file dialog's pieces that need no dialog: its filter in Qt's form and
// the folder it opens in.

#include "ui/platform.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

Dialogs::Chosen Dialogs::chooseWithCheck(const CheckedChoice& choice) {
    Chosen chosen;
    // Only the plain options are offered; checked keeps its default false, and preferred has no
    // effect here.
    chosen.option = choose(choice.text, choice.options, choice.cancel);
    return chosen;
}

QString qtFileFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs, description then pattern; a last description without a pattern is
    // dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
    {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'));
        for (QString& p : patterns)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        // "All files|*.*" becomes "All files (*)"; several patterns are separated by spaces.
        filters << parts[i] + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters.join(QLatin1String(";;"));
}

QString fileDialogFolder(const QString& lastDrillFile, const QString& remembered) {
    if (!lastDrillFile.isEmpty()) {
        const QFileInfo file(lastDrillFile);
        // Tests the folder, not the file: a deleted drill file still leads to its folder.
        if (file.absoluteDir().exists()) return file.absolutePath();
    }
    // A relative path would depend on the working folder, so it is passed over.
    if (!remembered.isEmpty() && QFileInfo(remembered).isAbsolute() &&
        QFileInfo(remembered).isDir())
        return QDir(remembered).absolutePath();
    return QDir::homePath();
}

}  // namespace qv
