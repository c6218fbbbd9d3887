/*
 * Converts host-address text to four numbers and back: parse needs exactly four
 * full-stop-separated parts, dotted prints them plainly, and check_ip_address only asks whether
 * parse succeeds.
 */
#include "hostaddress.h"

#include <QStringList>

namespace HostAddress {

std::optional<Numbers> parse(const QString &text)
{
    // Kept empty parts make "1.2.3.4." five parts, so a trailing full stop is refused.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 4)
        return std::nullopt;
    Numbers numbers;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = parts.at(i).toInt(&ok, 10);
        // As unsigned, a negative value is far above 255, so one comparison covers both ends.
        if (!ok || uint(value) > 255u)
            return std::nullopt;
        numbers[i] = value;
    }
    return numbers;
}

QString dotted(const Numbers &numbers)
{
    return QStringLiteral("%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
}

} // namespace HostAddress

bool check_ip_address(const QString &text)
{
    return HostAddress::parse(text).has_value();
}
