// SPDX-License-Identifier: MIT
#include "testshop/order_history.h"

#include <cstdio>
#include <string>

namespace kavri::test {

namespace {

// A small generator of our own, so that a history is the same on every standard library.
class Random {
public:
    // Puts the seed through one step of the generator, so that neighbouring seeds do not start
    // from neighbouring states.
    explicit Random(uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    uint64_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, so only the upper 31 bits
        // are handed out. The multiplication is meant to wrap at 64 bits.
        return state_ >> 33;
    }
    // Both ends are included: between(10, 99) is 10 plus a remainder of 0 to 89. high must not be
    // below low. Each call uses up one step, so a call added or removed changes everything drawn
    // after it.
    int between(int low, int high) { return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1)); }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[next() % N];
    }

private:
    uint64_t state_;
};

struct Product {
    const char* name;
    int minCents;
    int maxCents;
    bool sized;
};

// makeArticle looks for parts of these names to choose the kind of size, so a new or changed name
// can change the sizes too. Some names hold quotes, commas, semicolons or umlauts.
const Product kProducts[] = {
    {"Citybike Komfort 7-Gang", 39900, 64900, true},
    {"Trekkingrad Tour 24-Gang", 54900, 89900, true},
    {"Kinderrad 20 Zoll", 19900, 29900, false},
    {"E-Bike Pedelec Alltag", 189900, 279900, true},
    {"Fahrradschlauch Autoventil", 349, 699, true},
    {"Faltreifen Pannenschutz", 1999, 3999, true},
    {"Kette 9-fach", 1499, 2999, false},
    {"Bremsbeläge Scheibenbremse", 899, 1899, false},
    {"Sattel Gel Komfort", 2499, 5999, false},
    {"Lenkergriffe ergonomisch", 1299, 2999, false},
    {"Klingel Messing", 499, 1499, false},
    {"Rücklicht LED mit Standlicht", 999, 2499, false},
    {"Scheinwerfer 70 Lux", 2999, 6999, false},
    {"Schutzblech-Set", 1999, 3499, true},
    {"Gepäckträger Alu", 2499, 4999, true},
    {"Pedale Aluminium", 1499, 3999, false},
    {"Trinkflasche 0,75 l", 399, 999, false},
    {"Fahrradhelm \"Urban\"", 3999, 8999, true},
    {"Handschuhe Sommer", 1499, 2999, true},
    {"Regenjacke atmungsaktiv", 4999, 9999, true},
    {"Bügelschloss; Sicherheitsstufe 12", 2999, 7999, false},
    {"Standpumpe mit Manometer", 1999, 3999, false},
    {"Flickzeug", 199, 499, false},
    {"Speichenreflektoren (12 Stück)", 299, 599, false},
};

// The empty entry gives some articles no colour.
const char* kColours[] = {"schwarz", "weiß", "rot", "blau", "grün", "silber", "anthrazit", ""};
const char* kFrameSizes[] = {"45 cm", "50 cm", "55 cm", "60 cm"};
const char* kWearSizes[] = {"S", "M", "L", "XL"};
const char* kTyreSizes[] = {"26\"", "27,5\"", "28\""};

// German notation for amounts that are not negative: 189909 cents give 1, 899 and 09, so
// "1.899,09"; 359 cents give "3,59".
std::string euros(int cents) {
    char text[32];
    if (cents >= 100000) {
        std::snprintf(text, sizeof text, "%d.%03d,%02d", cents / 100000, cents / 100 % 1000, cents % 100);
    } else {
        std::snprintf(text, sizeof text, "%d,%02d", cents / 100, cents % 100);
    }
    return text;
}

std::string shortDate(const Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d", date.day, date.month, static_cast<int>(date.year % 100));
    return text;
}

// Goes back one day at a time. From 1 March 2024 the day drops to 0, the month to 2, and the leap
// year makes the day 29; from 1 January the month wraps to 12 and the year drops. With days at 0
// the date comes back unchanged.
Date daysBefore(Date date, int days) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    while (days-- > 0) {
        if (--date.day > 0) continue;
        if (--date.month == 0) {
            date.month = 12;
            --date.year;
        }
        const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
        date.day = date.month == 2 && leap ? 29 : kDays[date.month - 1];
    }
    return date;
}

ShopArticle makeArticle(Random& random, int ageInDays) {
    const Product& product = random.pick(kProducts);
    ShopArticle article;
    article.number = std::to_string(random.between(10, 99)) + "-" + std::to_string(random.between(1000, 9999));
    article.description = product.name;
    article.colour = random.pick(kColours);
    if (product.sized) {
        const std::string name = product.name;
        const bool tyre = name.find("reifen") != std::string::npos || name.find("schlauch") != std::string::npos;
        const bool frame = name.find("rad") != std::string::npos || name.find("Bike") != std::string::npos;
        // Tyre is asked first because "Fahrradschlauch" also contains "rad".
        article.size = tyre ? random.pick(kTyreSizes) : frame ? random.pick(kFrameSizes) : random.pick(kWearSizes);
    }
    article.ordered = product.maxCents > 20000 ? random.between(1, 3) : random.between(1, 20);
    // About one article in ten gets a draw here, and at most half the quantity is cancelled, so a
    // single piece never is.
    article.cancelled = random.between(0, 9) == 0 ? random.between(0, article.ordered / 2) : 0;
    const int deliverable = article.ordered - article.cancelled;
    // Older orders are mostly delivered; recent ones are still partly open.
    const int deliveredShare = ageInDays > 60 ? 100 : random.between(0, 100);
    // Delivered, open and cancelled always add up to ordered. With 10 ordered, 2 cancelled and a
    // share of 50, 8 * 50 / 100 gives 4 delivered and leaves 4 open; the division rounds down, and
    // the rest counts as open.
    article.delivered = deliverable * deliveredShare / 100;
    article.open = deliverable - article.delivered;
    article.invoiced = article.delivered;
    // Makes the last digit a 9: 352 becomes 359. The result can pass maxCents by up to nine cents,
    // as 64900 becomes 64909.
    const int cents = random.between(product.minCents, product.maxCents) / 10 * 10 + 9;
    // Prices come in two spellings, "EUR" after a plain space or the euro sign after a no-break
    // space.
    article.price = random.between(0, 1) == 0 ? euros(cents) + " EUR" : euros(cents) + "\xC2\xA0€";
    return article;
}

}  // namespace

std::vector<ShopOrder> makeOrderHistory(const HistoryOptions& options) {
    Random random(options.seed);
    std::vector<ShopOrder> orders;
    int age = 0;
    for (int i = 0; i < options.orders; ++i) {
        ShopOrder order;
        // Numbers fall as orders get older: with 130 orders the first is 4700130 and the last
        // 4700001.
        order.number = std::to_string(4'700'000 + options.orders - i);
        order.date = shortDate(daysBefore(options.newest, age));
        const int articles = random.between(options.minArticles, options.maxArticles);
        // An order of more than six articles has a one in three chance of two position tables; the
        // loop below then deals the articles out in turn.
        const int tables = articles > 6 && random.between(0, 2) == 0 ? 2 : 1;
        order.positions.resize(static_cast<std::size_t>(tables));
        for (int a = 0; a < articles; ++a) {
            order.positions[static_cast<std::size_t>(a % tables)].push_back(makeArticle(random, age));
        }
        orders.push_back(std::move(order));
        // A step of 0 to twice daysBetween averages daysBetween. A step of 0 puts two orders on
        // the same date.
        age += random.between(0, 2 * options.daysBetween);
    }
    return orders;
}

}  // namespace kavri::test
