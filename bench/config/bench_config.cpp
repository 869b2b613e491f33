// Times reading a configuration description of 20 pages with 500 parameters
// each (every type, limits and defaults), forming the key/value texts of all
// of them, and the XML guard alone on the same text. Prints parameters per
// second and megabytes per second.

#include "app/startup/processHeap.h"
#include "output/configDescription.h"
#include "output/xmlGuard.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using benchClock = std::chrono::steady_clock;

// Builds the XML text in memory. The type is chosen by i % 8 and starts over on each page, so 500
// parameters make 62 full rounds plus four: the first four types occur 63 times per page, the
// others 62. Names such as k3_17 join page and index and stay unique.
std::string largeDescription(int pages, int perPage)
{
    static const char *const params[] = {
        "<type>integer</type><default>7</default><min>-5</min><max>900</max><unit>mm</unit>",
        "<type>float</type><default>0.123456789</default><min>0</min><max>10</max>",
        "<type>string</type><default>text</default><min>1</min><max>40</max>",
        "<type>option</type><value>A</value><value>B</value><value>C</value><default>2</default>",
        "<type>colorbutton</type><default>255</default>",
        "<type>checkbox</type><default>1</default>",
        "<type>fileload</type><ffilter>*.ctb</ffilter>",
        "<type>fontbutton</type><pointsize>10</pointsize><style>90</style><weight>92</weight><face>Sans</face>",
    };
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tova-config><dialogue>";
    for (int p = 0; p < pages; ++p) {
        x += "<stdpanel text=\"Page " + std::to_string(p) + "\">";
        for (int i = 0; i < perPage; ++i)
            x += "<param text=\"Parameter " + std::to_string(i) + "\"><name>k" + std::to_string(p) + "_" +
                 std::to_string(i) + "</name>" + params[i % 8] + "</param>";
        x += "</stdpanel>";
    }
    return x + "</dialogue></tova-config>";
}

} // namespace

int main(int, char **argv)
{
    // Stays ahead of all other work, because it may replace the process and main then starts again
    // from the top.
    preferHugePageHeap(argv);
    const int pages = 20, perPage = 500, runs = 5;
    const std::string text = largeDescription(pages, perPage);
    // Larger than any real time, so the first run replaces them. The fastest of the five runs is
    // kept, as it was disturbed least by other load.
    double parseSeconds = 1e300, guardSeconds = 1e300;
    size_t pairs = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = benchClock::now();
        // A new object per run, so nothing parsed earlier is reused. Its construction is timed;
        // its destruction at the end of the loop body is not.
        configDescription description;
        if (!description.parse(text.c_str())) {
            std::printf("the description was refused\n");
            return 1;
        }
        // Starts again in each run, so the printed figure counts one pass and not five.
        pairs = 0;
        for (const configPage &page : description.pages)
            for (const configParam &param : page.params)
                pairs += configPairsOf(param, true).size();
        parseSeconds = std::min(parseSeconds, std::chrono::duration<double>(benchClock::now() - start).count());

        // Timed on its own after the parse, over the same text, so the two times can be set
        // against each other below.
        const auto guardStart = benchClock::now();
        if (checkXmlText(text.data(), text.size()) != XML_GUARD_OK)
            return 1;
        guardSeconds = std::min(guardSeconds, std::chrono::duration<double>(benchClock::now() - guardStart).count());
    }
    // Millions of bytes, not MiB.
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    std::printf("description: %.2f MB, %d parameters, %zu key/value pairs\n", megabytes, pages * perPage, pairs);
    // With 10000 parameters, a best time of 0.02 s prints as 20.0 ms and 500000 parameters/s.
    std::printf("read and form pairs: %.1f ms (%.0f parameters/s, %.1f MB/s)\n", parseSeconds * 1e3,
                pages * perPage / parseSeconds, megabytes / parseSeconds);
    std::printf("guard alone: %.2f ms (%.0f MB/s, %.1f%% of the read)\n", guardSeconds * 1e3, megabytes / guardSeconds,
                100.0 * guardSeconds / parseSeconds);
    return 0;
}
