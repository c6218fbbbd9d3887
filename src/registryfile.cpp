/*
 * Turns the registry text file's bytes into entries: it decodes UTF-8, drops a leading byte order
 * mark, then reads line by line, remembering the current subkey to tag each value line. The
 * helpers only narrow views of the decoded text; strings are copied when an entry is made.
 */
#include "registryfile.h"

namespace RegistryFile {

namespace {

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

QStringView unquoted(QStringView value)
{
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QList<Entry> parse(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);

    QList<Entry> entries;
    QString subkey; // the subkey being read; values before the first "[NAME]" belong to none
    // Splitting at "\n" alone and chopping a trailing "\r" below reads both Unix and Windows line
    // endings.
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        line = trimmedBlanks(line);
        if (line.isEmpty() || line.front() == u';' || line.front() == u'#')
            continue;

        if (line.front() == u'[' && line.back() == u']') {
            subkey = trimmedBlanks(line.mid(1, line.size() - 2)).toString();
            // An empty "[]" header still clears the subkey, so the values below it are skipped
            // until the next named one.
            if (!subkey.isEmpty())
                entries.append({subkey, QString(), QString()});
            continue;
        }

        const qsizetype equals = line.indexOf(u'=');
        if (subkey.isEmpty() || equals < 0)
            continue;
        const QStringView name = trimmedBlanks(line.left(equals));
        if (name.isEmpty())
            continue;
        entries.append({subkey, name.toString(), unquoted(trimmedBlanks(line.mid(equals + 1))).toString()});
    }
    return entries;
}

} // namespace RegistryFile
