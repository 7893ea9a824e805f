// SPDX-License-Identifier: MIT
// The test shop as a program of its own, for trying the tool out: a dealer shop on 127.0.0.1
// with a made-up order history of this year and the years before.
//
// Usage: kavri-demo-shop PORT CA_FOLDER
//   CA_FOLDER keeps the shop's CA (ca.pem), made on first use; the program trusts it when built
//   with SHOP_CA_FILE=CA_FOLDER/ca.pem and SHOP_BASE_URL=https://127.0.0.1:PORT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "common/date.h"
#include "testshop/order_history.h"
#include "testshop/test_shop.h"

namespace {

constexpr const char* kDemoUser = "haendler";
constexpr const char* kDemoPassword = "kavri-demo";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kavri-demo-shop PORT CA_FOLDER\n");
        return 2;
    }
    // Wait for the end in sigwait, on every thread the shop starts.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        kavri::test::TestShop::Options options;
        options.port = std::atoi(argv[1]);
        options.caFolder = argv[2];
        kavri::test::TestShop shop(options);
        shop.addAccount(kDemoUser, kDemoPassword);

        kavri::test::HistoryOptions history;
        history.newest = kavri::localToday();
        history.orders = 130;
        history.daysBetween = 5;
        std::vector<kavri::test::ShopOrder> orders = kavri::test::makeOrderHistory(history);
        // A shop text that a spreadsheet would take for a formula: imported as the README says, it
        // stays text.
        orders.front().positions.front().push_back({"99-4711",
                                                    "=HYPERLINK(\"https://kavri.example/aktion\";\"Aktion Klingel\")",
                                                    "silber", "", 2, 2, 0, 0, 0, "4,99 EUR"});
        shop.setOrders(orders);

        std::printf("Demo shop at %s (user %s, password %s)\n", shop.baseUrl().c_str(), kDemoUser, kDemoPassword);
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop, &signal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kavri-demo-shop: %s\n", error.what());
        return 1;
    }
    return 0;
}
