// The IO plug-in libraries: which files the two collections take, the
// warnings for files that are no plug-ins, iteration and matching of a
// configured path, and the texts of the plug-ins' error numbers.

#include "devicesTestSupport.h"

#include "foreignWorkingFolder.h"
#include "model/programFolder.h"
#include "model/vadoExternalIOLib.h"
#include "output/ioPluginErrors.h"

#include <dirent.h>
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

// The names a shared library exports: the defined global and weak symbols
// of its dynamic symbol table, read from the file (64-bit ELF).
std::vector<std::string> exportsOf(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    const auto fits = [&](uint64_t offset, uint64_t size) {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    };
    Elf64_Ehdr header;
    if (!fits(0, sizeof header))
        return names;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return names;
    const auto section = [&](uint32_t index) {
        Elf64_Shdr s{};
        if (index < header.e_shnum && fits(header.e_shoff + uint64_t(index) * sizeof s, sizeof s))
            std::memcpy(&s, bytes.data() + header.e_shoff + uint64_t(index) * sizeof s, sizeof s);
        return s;
    };
    for (uint32_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym) ||
            !fits(symbols.sh_offset, symbols.sh_size))
            continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        if (!fits(strings.sh_offset, strings.sh_size))
            continue;
        for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + symbols.sh_offset + at, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                symbol.st_name >= strings.sh_size)
                continue;
            const char *name = bytes.data() + strings.sh_offset + symbol.st_name;
            names.emplace_back(name, strnlen(name, strings.sh_size - symbol.st_name));
        }
    }
    return names;
}

// The plain C names among them (no C++ names, which the standard library's
// templates may leave behind, and none of the linker's own).
std::vector<std::string> cNamesOf(const std::vector<std::string> &exports)
{
    std::vector<std::string> out;
    for (const std::string &name : exports)
        if (name.rfind("_Z", 0) != 0 && name != "_init" && name != "_fini" && name != "_edata" && name != "_end" &&
            name != "__bss_start")
            out.push_back(name);
    return out;
}

std::vector<std::string> pathsOf(ExternalIOLibs *collection)
{
    std::vector<std::string> out;
    for (ExternalIOLib *library : collection->libs)
        out.push_back(library->libraryPath.ToStdString());
    return out;
}

// Those of the files that the folder's listing holds, as folder/name, in
// the order the listing delivers them.
std::vector<std::string> listedIn(const char *folder, const std::set<std::string> &files)
{
    std::vector<std::string> out;
    if (DIR *dir = opendir(programFile(folder).utf8_string().c_str())) {
        while (const dirent *entry = readdir(dir))
            if (files.count(entry->d_name))
                out.push_back(std::string(folder) + "/" + entry->d_name);
        closedir(dir);
    }
    EXPECT_EQ(out.size(), files.size()) << folder;
    return out;
}

class ioPluginLibs : public deviceTest {};

} // namespace

TEST_F(ioPluginLibs, eachFileJoinsTheCollectionOfItsKind)
{
    collectionsFrom loaded(DEVICES_FOLDER);
    // In the order the folder's listing delivers the files.
    EXPECT_EQ(pathsOf(cardLibs), listedIn(DEVICES_FOLDER, {"libhidden.so", "libnocallback.so", "libnoname.so",
                                                           "librefuse.so", "libsimcard.so"}));
    EXPECT_EQ(pathsOf(motionLibs), listedIn(DEVICES_FOLDER, {"libmotionb.so", "libnocallbackmotion.so",
                                                             "librefusemotion.so", "libsimmotion.so"}));
    EXPECT_EQ(cardLibs->count(), 5u);
    EXPECT_TRUE(messages.take().empty());

    ExternalIOLib *card = libraryIn(cardLibs, DEVICES_FOLDER "/libsimcard.so");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->displayName, "Simulated scanner card");
    EXPECT_EQ(card->getCapabilities(), IO_CAP_CONFIG_WRITEBACK | IO_CAP_CALLBACK);
    EXPECT_NE(card->tova_set_io_callback, nullptr);
    EXPECT_EQ(libraryIn(motionLibs, DEVICES_FOLDER "/libmotionb.so")->displayName, "Simulated motion controller B");
    // A plug-in without a name joins with an empty display name.
    EXPECT_EQ(libraryIn(cardLibs, DEVICES_FOLDER "/libnoname.so")->displayName, "");
    EXPECT_EQ(libraryIn(cardLibs, DEVICES_FOLDER "/libhidden.so")->getCapabilities() & IO_CAP_HIDDEN, IO_CAP_HIDDEN);
    // Validation made and deleted its instances.
    EXPECT_EQ(liveInstances(card), 0);
}

// A plug-in that does not answer while it is loaded (it never makes its
// instance, or never gives its capabilities or its name): both collections
// load without it (the wait for it is given up on, the other plug-ins are
// waited for however long they take), the user is told once which file
// does not answer, and the file stays loaded until its call has come back
// and ended what it made.
TEST_F(ioPluginLibs, aPluginThatDoesNotAnswerWhileLoadingIsLeftOut)
{
    ExternalIOLibs cards(DEVICES_FOLDER, DEVICE_KIND_SCANNER_CARD);
    ExternalIOLib *card = libraryIn(&cards, DEVICES_FOLDER "/libsimcard.so");
    ASSERT_NE(card, nullptr);
    auto hang = simSymbol<void (*)(unsigned)>(card, "qv_simdev_hang_calls");
    auto held = simSymbol<int (*)()>(card, "qv_simdev_held_calls");
    ASSERT_TRUE(hang && held);
    judge.watch(heldCallsOf(card));
    const struct {
        const char *call;
        unsigned bit;
    } calls[] = {{"tova_create_instance2", 4}, {"tova_get_capabilities", 256}, {"tova_get_name", 128}};
    for (const auto &c : calls) {
        SCOPED_TRACE(c.call);
        hang(c.bit);
        {
            collectionsFrom loaded(DEVICES_FOLDER);
            EXPECT_EQ(judge.guardsRunOut(), 0);
            EXPECT_EQ(libraryIn(cardLibs, DEVICES_FOLDER "/libsimcard.so"), nullptr);
            EXPECT_NE(libraryIn(cardLibs, DEVICES_FOLDER "/librefuse.so"), nullptr);
            EXPECT_EQ(motionLibs->count(), 4u);
            EXPECT_EQ(messages.texts(),
                      std::vector<std::string>{DEVICES_FOLDER "/libsimcard.so:\nThe device does not answer!"});
            EXPECT_EQ(held(), 1);
        }
        hang(0);
        EXPECT_TRUE(eventually([] { return unansweredDeviceCalls() == 0; }));
        EXPECT_EQ(liveInstances(card), 0);
        EXPECT_TRUE(messages.take().empty());
    }
    // Answered, the name and capabilities are those asked while loading.
    collectionsFrom loaded(DEVICES_FOLDER);
    ExternalIOLib *again = libraryIn(cardLibs, DEVICES_FOLDER "/libsimcard.so");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->displayName, "Simulated scanner card");
    EXPECT_EQ(again->capabilities, IO_CAP_CONFIG_WRITEBACK | IO_CAP_CALLBACK);
    EXPECT_TRUE(messages.take().empty());
}

TEST_F(ioPluginLibs, filesThatAreNoPluginsAreReportedOncePerCollection)
{
    collectionsFrom loaded(BROKEN_FOLDER);
    // Capitals in the suffix are taken; ".so.bak", hidden files and a folder
    // named like a library are not; a record of another kind joins nothing.
    EXPECT_EQ(pathsOf(cardLibs), (std::vector<std::string>{BROKEN_FOLDER "/UPPERCARD.SO"}));
    EXPECT_TRUE(motionLibs->libs.empty());
    const std::string notLoaded = BROKEN_FOLDER "/garbage.so:\nCould not load external Plug-In!";
    const std::string corrupt =
        BROKEN_FOLDER "/libcorrupt.so:\nCould not load required symbols, plugin seems to be corrupt!";
    const std::vector<deviceMessageLog::message> shown = messages.take();
    std::vector<std::string> texts;
    for (const auto &m : shown) {
        EXPECT_EQ(m.kind, deviceMessageKind::warning);
        texts.push_back(m.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{notLoaded, corrupt, notLoaded, corrupt}));
}

TEST_F(ioPluginLibs, aMissingFolderGivesEmptyCollectionsWithoutAMessage)
{
    ExternalIOLibs none("no-such-folder", DEVICE_KIND_SCANNER_CARD);
    EXPECT_TRUE(none.libs.empty());
    EXPECT_EQ(none.getLib(true), nullptr);
    EXPECT_EQ(none.getLib(false), nullptr);
    EXPECT_TRUE(messages.take().empty());
}

TEST_F(ioPluginLibs, iterationWalksTheListInOrder)
{
    collectionsFrom loaded(DEVICES_FOLDER);
    std::vector<ExternalIOLib *> walked;
    for (ExternalIOLib *library : *cardLibs)
        walked.push_back(library);
    EXPECT_EQ(walked, cardLibs->libs);
    // The cursor walk gives the same and stays at the end.
    std::vector<ExternalIOLib *> cursorWalk;
    for (ExternalIOLib *library = cardLibs->getLib(true); library; library = cardLibs->getLib(false))
        cursorWalk.push_back(library);
    EXPECT_EQ(cursorWalk, cardLibs->libs);
    EXPECT_EQ(cardLibs->getLib(false), nullptr);
    // Each collection has its own cursor: walks of the two may nest.
    ASSERT_GE(cardLibs->libs.size(), 2u);
    EXPECT_EQ(cardLibs->getLib(true), cardLibs->libs[0]);
    EXPECT_EQ(motionLibs->getLib(true), motionLibs->libs[0]);
    EXPECT_EQ(cardLibs->getLib(false), cardLibs->libs[1]);
}

TEST_F(ioPluginLibs, aConfiguredPathMatchesExactlyAndNeverAHiddenLibrary)
{
    collectionsFrom loaded(DEVICES_FOLDER);
    ExternalIOLib *card = libraryIn(cardLibs, DEVICES_FOLDER "/libsimcard.so");
    struct row {
        std::string stored;
        ExternalIOLib *found;
    };
    const row rows[] = {
        {DEVICES_FOLDER "/libsimcard.so", card},
        {DEVICES_FOLDER "/libsimcard.dll", card}, // a path stored by another platform
        {"..\\tests\\ioplugins\\devices\\libsimcard.dll", card},
        {DEVICES_FOLDER "/LIBSIMCARD.so", nullptr}, // the comparison is exact
        {DEVICES_FOLDER "/libsimcard.so ", nullptr},
        {DEVICES_FOLDER "/libhidden.so", nullptr}, // loaded, but never used as a device
        {"ab", nullptr},
        {"", nullptr},
    };
    for (const row &r : rows)
        EXPECT_EQ(cardLibs->findConfigured(r.stored), r.found) << r.stored;
    EXPECT_NE(libraryIn(cardLibs, DEVICES_FOLDER "/libhidden.so"), nullptr);
}

TEST_F(ioPluginLibs, theStagedFolderHoldsTheSimulatedDevices)
{
    ASSERT_EQ(cardLibs, nullptr);
    createIOPluginCollections();
    ASSERT_NE(cardLibs, nullptr);
    ASSERT_NE(motionLibs, nullptr);
    ExternalIOLibs *first = cardLibs;
    createIOPluginCollections(); // only while they do not exist
    EXPECT_EQ(cardLibs, first);
    EXPECT_NE(cardLibs->findConfigured("flowplugins/libsimcard.so"), nullptr);
    EXPECT_EQ(cardLibs->findConfigured("flowplugins/libsimmotion.so"), nullptr);
    EXPECT_NE(motionLibs->findConfigured("flowplugins/libsimmotion.so"), nullptr);
    delete cardLibs;
    delete motionLibs;
    cardLibs = motionLibs = nullptr;
}

// The IO plug-ins staged beside the programs are devices and nothing else:
// they export the tova_ interface only, no test control; the test builds
// of the same source do export theirs.
TEST_F(ioPluginLibs, theStagedPluginsExportNoTestControls)
{
    const std::vector<wxString> staged = pluginLibraryFiles("flowplugins");
    ASSERT_EQ(staged.size(), 2u);
    for (const wxString &file : staged) {
        const std::string path = programFile("flowplugins/" + file).utf8_string();
        const std::vector<std::string> names = cNamesOf(exportsOf(path));
        EXPECT_GE(names.size(), 25u) << path; // the whole interface is there
        for (const std::string &name : names)
            EXPECT_EQ(name.rfind("tova_", 0), 0u) << path << ": " << name;
    }
    for (const char *test : {DEVICES_FOLDER "/libsimcard.so", TEST_FLOW_FOLDER "/libsimmotion.so"}) {
        const std::vector<std::string> names = exportsOf(programFile(test).utf8_string());
        EXPECT_NE(std::find(names.begin(), names.end(), "qv_simdev_hang_calls"), names.end()) << test;
        EXPECT_NE(std::find(names.begin(), names.end(), "tova_init"), names.end()) << test;
    }
}

// Started from a folder that holds a "flowplugins" of its own, the program
// still loads its own devices and nothing of that folder's.
TEST_F(ioPluginLibs, theFolderComesFromTheProgramNotTheWorkingDirectory)
{
    const std::string own = programFile("flowplugins").utf8_string();
    foreignWorkingFolder here;
    here.copy(own + "/libsimcard.so", "flowplugins/libforeigncard.so");
    here.copy(own + "/libsimmotion.so", "flowplugins/libforeignmotion.so");
    createIOPluginCollections();
    ASSERT_NE(cardLibs, nullptr);
    ASSERT_NE(motionLibs, nullptr);
    EXPECT_EQ(pathsOf(cardLibs), std::vector<std::string>{"flowplugins/libsimcard.so"});
    EXPECT_EQ(pathsOf(motionLibs), std::vector<std::string>{"flowplugins/libsimmotion.so"});
    EXPECT_EQ(cardLibs->findConfigured("flowplugins/libforeigncard.so"), nullptr);
    EXPECT_TRUE(messages.texts().empty());
    delete cardLibs;
    delete motionLibs;
    cardLibs = motionLibs = nullptr;
}

TEST_F(ioPluginLibs, everyErrorNumberHasItsText)
{
    const std::map<int, std::string> texts = {
        {2, "Could not access required connection!"},
        {3, "Could not access required device!"},
        {4, "Requested feature is not supported by plug-in!"},
        {6, "Requested IO is not supported by plug-in!"},
        {7, "Could not allocate required resources!"},
        {8, "Authentication failed, username/password did not match!"},
        {10, "Conversion error, the given data have an illegal format and can't be converted!"},
        {11, "Could not allocate enough memory!"},
        {12, "Operation is still in progress, can't accept new data!"},
        {13, "Could not receive data, transfer was interrupted or timeout occured!"},
        {14, "Could not transmit data, transfer was interrupted or timeout occured!"},
        {15, "Protocol error, invalid data could not be handled"},
        {16, "Invalid input data or invalid input data format could not be handled by Plug-In"},
        {18, "Could not create file, saving of data failed!"},
        {19, "Could not open file, reading of data failed!"},
        {20, "Could not write data into file, complete saving of data failed!"},
        {21, "Could not read from file completely, loading of data failed!"},
    };
    for (int code : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 99}) {
        auto found = texts.find(code);
        const std::string want =
            found != texts.end() ? found->second : "An unknown error occured (" + std::to_string(code) + ")";
        EXPECT_EQ(getPluginErrorText(code).ToStdString(), want) << code;
    }

    headlessHost translating;
    translating.translations["Could not access required device!"] = "Geraet nicht erreichbar!";
    translating.translations["An unknown error occured (%d)"] = "Unbekannter Fehler (%d)";
    setHostServices(&translating);
    EXPECT_EQ(getPluginErrorText(3), "Geraet nicht erreichbar!");
    EXPECT_EQ(getPluginErrorText(9), "Unbekannter Fehler (9)");
    setHostServices(&hostRecorder);
}

TEST_F(ioPluginLibs, theErrorBoxNamesThePluginAndAsksItForItsOwnMessage)
{
    collectionsFrom loaded(DEVICES_FOLDER);
    ExternalIOLib *card = libraryIn(cardLibs, DEVICES_FOLDER "/libsimcard.so");
    ExternalIOLib *noName = libraryIn(cardLibs, DEVICES_FOLDER "/libnoname.so");
    ASSERT_TRUE(card && noName);
    void *instance = card->tova_create_instance2(IO_INSTANCE_CONFIG);
    ASSERT_NE(instance, nullptr);
    auto refuse = simSymbol<void (*)(int, int, const char *)>(card, "qv_simdev_refuse_block");
    ASSERT_NE(refuse, nullptr);
    void *block = buildExecuteBlock();

    showPluginError(3, card, instance, nullptr);
    showPluginError(99, card, instance, nullptr);
    showPluginError(3, noName, nullptr, nullptr);
    // Code 17: the plug-in's own message, shown as it is.
    refuse(0, IO_ERR_PLUGIN_OWN, "Laser interlock open");
    EXPECT_EQ(card->tova_set_bin_value(instance, 7, block), IO_ERR_PLUGIN_OWN);
    showPluginError(17, card, instance, nullptr);
    // Code 17 without a message: the undefined-error text, never silence.
    refuse(0, IO_ERR_PLUGIN_OWN, nullptr);
    EXPECT_EQ(card->tova_set_bin_value(instance, 7, block), IO_ERR_PLUGIN_OWN);
    showPluginError(17, card, instance, nullptr);
    showPluginError(17, noName, nullptr, nullptr); // no tova_get_error_message call without an instance
    std::free(block);
    card->tova_delete_instance(instance);

    const std::vector<deviceMessageLog::message> shown = messages.take();
    std::vector<std::string> texts;
    for (const auto &m : shown) {
        EXPECT_EQ(m.kind, deviceMessageKind::error);
        texts.push_back(m.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Simulated scanner card:\nCould not access required device!",
                         "Simulated scanner card:\nAn unknown error occured (99)",
                         DEVICES_FOLDER "/libnoname.so:\nCould not access required device!",
                         "Simulated scanner card:\nLaser interlock open",
                         "Simulated scanner card:\nAn undefined error occurred",
                         DEVICES_FOLDER "/libnoname.so:\nAn undefined error occurred",
                     }));
}
