#ifndef HOSTADDRESS_H
#define HOSTADDRESS_H

#include <QString>

#include <array>
#include <optional>

// The host address a network client is pointed at: four decimal numbers from 0 to 255 separated
// by full stops, each read by the toolkit's base-10 integer conversion (so blanks around a number,
// a sign and leading zeros are allowed). Host names are never accepted.
namespace HostAddress {

using Numbers = std::array<int, 4>;

// The four numbers of `text`, or nothing when `text` is no such address.
std::optional<Numbers> parse(const QString &text);

// The numbers as plain dotted decimal, e.g. "10.0.0.1": no blanks, signs or leading zeros, which
// the emulator would read differently (a leading zero as octal, a blank as the end of the host).
QString dotted(const Numbers &numbers);

} // namespace HostAddress

// Whether `text` is an acceptable host address. The text itself is not changed.
bool check_ip_address(const QString &text);

#endif
