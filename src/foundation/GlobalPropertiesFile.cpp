/*
 * Collects property changes in memory and writes them out as one XML document. A change reaches
 * Store::propertyChanged, which sets a due time and starts the timer; the tick enters saveIfDue,
 * which either waits longer or calls the owner's writeAtomically. Explicit saves and the
 * destructor go through that same writer. It clears the changed flag only after the file has been
 * replaced, so a failed save leaves the set marked as changed.
 */
#include "foundation/GlobalPropertiesFile.h"

#include <algorithm>

namespace harlune
{

namespace
{
const char* const productName = "Harlune";

juce::PropertiesFile::Options makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.folderName = productName;
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.processLock = nullptr;
    // The delayed save is ours (it writes atomically): the framework's own timer stays off.
    options.millisecondsBeforeSaving = -1;
    return options;
}

std::unique_ptr<GlobalPropertiesFile>& instanceHolder()
{
    static std::unique_ptr<GlobalPropertiesFile> instance;
    return instance;
}
} // namespace

//==============================================================================
class GlobalPropertiesFile::Store : public juce::PropertiesFile
{
public:
    Store (GlobalPropertiesFile& ownerToUse, const juce::File& file, const Clock& clockToUse)
        : juce::PropertiesFile (file, makeOptions()), owner (ownerToUse), clock (clockToUse), saveTimer (*this)
    {
    }

    ~Store() override
    {
        saveTimer.stopTimer();
        setNeedsToBeSaved (false); // the owner has saved already; the framework must not again
    }

    void stopSaveTimer() { saveTimer.stopTimer(); }
    bool isSavePending() const { return saveTimer.isTimerRunning(); }

    void saveIfDue()
    {
        // A stopped timer means that no change is waiting, and saveDueMs may then be stale or
        // still 0.
        if (! saveTimer.isTimerRunning())
            return;
        // Early by the clock (a test's clock that has not been stepped so far): wait for the rest.
        const auto left = saveDueMs - clock.nowMs();
        if (left > 0)
        {
            // With saveDueMs at 5000 and the clock at 4200 the timer runs for another 800 ms. The
            // cap keeps the value within int and limits one wait to 3000 ms when the clock has
            // been set back; the next tick then checks again.
            saveTimer.startTimer ((int) std::min<int64_t> (left, saveDelayMilliseconds));
            return;
        }
        // JUCE timers repeat, so without this the tick would keep coming when there is nothing to
        // save.
        saveTimer.stopTimer();
        if (needsToBeSaved())
            owner.writeAtomically();
    }

protected:
    void propertyChanged() override
    {
        juce::PropertiesFile::propertyChanged(); // change message, marks the set as changed
        // Changes at 1000 and 2500 ms move the due time from 4000 to 5500, giving one save for
        // both.
        saveDueMs = clock.nowMs() + saveDelayMilliseconds;
        saveTimer.startTimer (saveDelayMilliseconds);
        owner.sendChangeMessage();
    }

private:
    struct SaveTimer : juce::Timer
    {
        explicit SaveTimer (Store& s) : store (s) {}
        void timerCallback() override { store.saveIfDue(); }
        Store& store;
    };

    GlobalPropertiesFile& owner;
    // Held by reference, so a clock passed in must outlive the settings object.
    const Clock& clock;
    int64_t saveDueMs = 0;
    SaveTimer saveTimer;
};

//==============================================================================
GlobalPropertiesFile::GlobalPropertiesFile() : GlobalPropertiesFile (getDefaultFolder())
{
}

GlobalPropertiesFile::GlobalPropertiesFile (const juce::File& folder, const Clock& clock)
    : store (std::make_unique<Store> (*this, folder.getChildFile (juce::String (productName) + ".settings"), clock))
{
}

GlobalPropertiesFile::~GlobalPropertiesFile()
{
    if (store->needsToBeSaved())
        writeAtomically();

    store.reset();
}

juce::PropertiesFile& GlobalPropertiesFile::getProperties() noexcept { return *store; }

juce::File GlobalPropertiesFile::getFile() const { return store->getFile(); }

bool GlobalPropertiesFile::save() { return writeAtomically(); }

bool GlobalPropertiesFile::isSavePending() const { return store->isSavePending(); }

void GlobalPropertiesFile::saveIfDue() { store->saveIfDue(); }

void GlobalPropertiesFile::setBeforeReplaceHook (std::function<bool (const juce::File&)> hook)
{
    beforeReplace = std::move (hook);
}

// With /srv/conf in the variable the result is /srv/conf/Harlune; with the relative value conf and
// the home /home/user it is /home/user/.config/Harlune.
juce::File GlobalPropertiesFile::folderFor (const juce::String& xdgConfigHome, const juce::File& homeFolder)
{
    // The XDG rule: a relative path in the variable is ignored.
    const auto configHome = juce::File::isAbsolutePath (xdgConfigHome) ? juce::File (xdgConfigHome)
                                                                       : homeFolder.getChildFile (".config");
    return configHome.getChildFile (productName);
}

juce::File GlobalPropertiesFile::getDefaultFolder()
{
    return folderFor (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}),
                      juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

bool GlobalPropertiesFile::writeAtomically()
{
    // Held for the whole save: a setter on another thread waits, so clearing the flag at the end
    // cannot hide a value that missed the file.
    const juce::ScopedLock lock (store->getLock());
    // Stopped before the early returns, so a failed save leaves no timer running; the values then
    // wait for the next change, an explicit save or destruction.
    store->stopSaveTimer();

    const auto file = store->getFile();
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    // The framework's XML form of a property set: values that hold XML are stored as elements.
    juce::XmlElement doc ("PROPERTIES");
    const auto& values = store->getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = doc.createNewChildElement ("VALUE");
        element->setAttribute ("name", values.getAllKeys()[i]);

        // Plain text such as 42 parses to null and goes into the val attribute. On the other path
        // release hands the parsed element to its new parent, which then owns it.
        if (auto child = juce::parseXML (values.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute ("val", values.getAllValues()[i]);
    }

    // The temporary file sits next to the settings file (one file system, so the rename is
    // atomic) and is deleted by its destructor when the save is abandoned.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        doc.writeTo (out);
        out.flush(); // also syncs the file to the disk
        // Checked after the flush because buffered bytes may reach the disk only then, so a full
        // disk can still show up here.
        if (out.getStatus().failed())
            return false;
    }

    if (beforeReplace && ! beforeReplace (temporary.getFile()))
        return false;

    if (! temporary.getFile().replaceFileIn (file))
        return false;

    store->setNeedsToBeSaved (false);
    return true;
}

//==============================================================================
GlobalPropertiesFile* GlobalPropertiesFile::getInstance() noexcept { return instanceHolder().get(); }

GlobalPropertiesFile& GlobalPropertiesFile::getOrCreateInstance()
{
    auto& holder = instanceHolder();
    if (holder == nullptr)
        holder = std::make_unique<GlobalPropertiesFile>();
    return *holder;
}

void GlobalPropertiesFile::deleteInstance()
{
    auto& holder = instanceHolder();
    if (holder == nullptr)
        return;

    // This writes even an unchanged set. When it succeeds, the destructor finds nothing left to
    // write; when it fails on a changed set, the destructor tries once more.
    holder->save();
    holder.reset();
}

} // namespace harlune
