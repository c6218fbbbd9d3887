#include "configsyntax.h"

#include <QLatin1String>

#include <array>
#include <limits>

namespace ConfigSyntax {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\n';
}

// White space as the C library sees it, which is where the emulator's number and word reading stop.
bool isSpace(QChar c)
{
    return isBlank(c) || c == u'\v';
}

QStringView trimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// The emulator compares names as C strings: a NUL ends them.
QStringView asName(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.first(nul);
}

// The sections DOSBox 0.74 knows, as its configuration dump lists them.
const std::array<QLatin1String, 11> otherSections = {
    QLatin1String("dosbox"), QLatin1String("cpu"), QLatin1String("mixer"), QLatin1String("midi"),
    QLatin1String("sblaster"), QLatin1String("gus"), QLatin1String("speaker"), QLatin1String("joystick"),
    QLatin1String("dos"), QLatin1String("ipx"), QLatin1String("autoexec"),
};

bool isNamed(QStringView name, QLatin1String wanted)
{
    return name.size() == wanted.size() && name.compare(wanted, Qt::CaseInsensitive) == 0;
}

Section sectionNamed(QStringView name)
{
    if (isNamed(name, QLatin1String("sdl")))
        return Section::Sdl;
    if (isNamed(name, QLatin1String("render")))
        return Section::Render;
    if (isNamed(name, QLatin1String("serial")))
        return Section::Serial;
    for (QLatin1String other : otherSections) {
        if (isNamed(name, other))
            return Section::Other;
    }
    return Section::Unknown;
}

} // namespace

Line Reader::next(QStringView line)
{
    Line read;
    qsizetype start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    if (start == line.size())
        return read;
    const QStringView text = line.sliced(start); // blanks at its end are trimmed where they matter
    if (text.front() == u'[') {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return read;
        read.kind = Line::Header;
        read.section = sectionNamed(asName(text.sliced(1, close - 1)));
        if (read.section != Section::Unknown)
            m_section = read.section;
        return read;
    }
    // Settings of other sections are none of the program's business; most lines of a large file
    // are there, in [autoexec].
    if (text.front() == u'#' || text.front() == u'%'
        || (m_section != Section::Sdl && m_section != Section::Render && m_section != Section::Serial))
        return read;
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return read;
    read.kind = Line::Setting;
    read.section = m_section;
    read.name = asName(trimmed(text.first(equals)));
    read.value = trimmed(text.sliced(equals + 1));
    return read;
}

bool readFlag(QStringView value)
{
    qsizetype start = 0;
    while (start < value.size() && isSpace(value[start]))
        ++start;
    qsizetype end = start;
    while (end < value.size() && !isSpace(value[end]))
        ++end;
    const QStringView word = value.sliced(start, end - start);
    if (word.isEmpty())
        return true;
    const QChar first = word.front().toLower();
    if (first == u'0' || first == u'd' || first == u'f')
        return false;
    return word.compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
}

int readNumber(QStringView value)
{
    qsizetype at = 0;
    while (at < value.size() && isSpace(value[at]))
        ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == u'+' || value[at] == u'-'))
        negative = value[at++] == u'-';
    // Gathered as a negative number, whose range reaches one further than the positive one.
    constexpr int lowest = std::numeric_limits<int>::min();
    int number = 0;
    bool overflow = false;
    for (; at < value.size() && value[at] >= u'0' && value[at] <= u'9'; ++at) {
        const int digit = value[at].unicode() - u'0';
        if (number < (lowest + digit) / 10)
            overflow = true;
        else
            number = number * 10 - digit;
    }
    if (overflow)
        return negative ? lowest : std::numeric_limits<int>::max();
    if (negative)
        return number;
    return number == lowest ? std::numeric_limits<int>::max() : -number;
}

} // namespace ConfigSyntax
