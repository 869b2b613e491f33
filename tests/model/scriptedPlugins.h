#pragma once

// A scripted stand-in for element plug-ins that deliver device data or take
// data-input steps, shared by the laser edition's job tests and the tool
// edition's simulator tests.

#include "model/pluginServices.h"
#include "plugins/pluginInterface.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

// Stands in for the element plug-in host: elements listed in `data` deliver
// that block (a copy per call) for that receiver; inputs listed in `inputs`
// take steps. Every call is counted.
class scriptedPlugins : public pluginServices {
public:
    struct delivery {
        int result = 0;
        uint32_t receiver = BIN_OUTPUT_CARD;
        std::vector<uint8_t> block; // empty: no block
        bool stream = false;
    };
    std::map<const entityBase *, delivery> data;
    std::set<const entityBase *> inputs;
    std::map<const entityBase *, int> steps; // sum of steps per input
    std::map<const entityBase *, int> stepCalls;
    int gets = 0;
    int releases = 0;
    std::vector<uint32_t> releasedWith;
    std::vector<void *> live; // delivered, not yet released

    bool exportsBinData(const entityBase *element) override { return data.count(element) != 0; }
    int getBinValue(entityBase *element, uint32_t *output, void **block) override
    {
        ++gets;
        const delivery &d = data.at(element);
        *output = d.receiver;
        *block = nullptr;
        if (!d.block.empty()) {
            void *copy = std::malloc(d.block.size());
            std::memcpy(copy, d.block.data(), d.block.size());
            live.push_back(copy);
            *block = copy;
        }
        return d.result;
    }
    void releaseBinData(entityBase *, uint32_t output) override
    {
        ++releases;
        releasedWith.push_back(output);
        for (void *block : live)
            std::free(block);
        live.clear();
    }
    bool continuousStream(entityBase *element) override
    {
        auto found = data.find(element);
        return found != data.end() && found->second.stream;
    }
    bool exportsTriggerInput(const entityBase *input) override { return inputs.count(input) != 0; }
    void triggerInput(entityBase *input, int step) override
    {
        steps[input] += step;
        ++stepCalls[input];
    }
    ~scriptedPlugins() override
    {
        for (void *block : live)
            std::free(block);
    }
};
