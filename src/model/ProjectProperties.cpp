/*
 * Shares one property set per project key among its listeners. Two maps work as a pair: one leads
 * from a key to its set and listener count, the other from a listener back to its key, so detach
 * and find need the listener alone. attach and detach update both, and the count must stay equal
 * to the number of listeners mapped to the key.
 */
#include "model/ProjectProperties.h"

#include "foundation/ThreadRoles.h"

#include <map>
#include <memory>

namespace harlune
{

namespace
{
struct ProjectEntry
{
    int listenerCount = 0;
    std::unique_ptr<ProjectProperties> properties;
};

struct Registry
{
    std::map<ProjectProperties::Key, ProjectEntry> projects;
    std::map<juce::ChangeListener*, ProjectProperties::Key> listeners;
};

Registry& registry()
{
    HARLUNE_ASSERT_MESSAGE_THREAD;
    static Registry instance;
    return instance;
}
} // namespace

ProjectProperties::ProjectProperties() : juce::PropertySet (false)
{
}

ProjectProperties::~ProjectProperties() = default;

void ProjectProperties::propertyChanged()
{
    // The message is asynchronous, so several changes made before it is delivered can reach a
    // listener as one callback.
    sendChangeMessage();
}

void ProjectProperties::create (Key projectKey)
{
    auto& entry = registry().projects[projectKey];
    if (entry.properties == nullptr)
        entry.properties = std::make_unique<ProjectProperties>();
}

ProjectProperties* ProjectProperties::findForKey (Key projectKey)
{
    auto& projects = registry().projects;
    const auto found = projects.find (projectKey);
    return found != projects.end() ? found->second.properties.get() : nullptr;
}

void ProjectProperties::attach (Key projectKey, juce::ChangeListener* listener)
{
    if (listener == nullptr)
        return;

    create (projectKey);
    detach (listener);

    // Looked up after detach, which may just have replaced this key's set: the listener has to
    // join the new object, not the one destroyed.
    auto& entry = registry().projects[projectKey];
    entry.properties->addChangeListener (listener);
    ++entry.listenerCount;
    registry().listeners[listener] = projectKey;
}

void ProjectProperties::detach (juce::ChangeListener* listener)
{
    auto& reg = registry();
    const auto mapped = reg.listeners.find (listener);
    if (mapped == reg.listeners.end())
        return;

    auto& entry = reg.projects[mapped->second];
    entry.properties->removeChangeListener (listener);

    // Going from 2 listeners to 1 keeps the set; going from 1 to 0 destroys it, so a pointer
    // obtained earlier from find or findForKey must not be used after this.
    if (--entry.listenerCount <= 0)
    {
        entry.listenerCount = 0;
        entry.properties = std::make_unique<ProjectProperties>();
    }

    reg.listeners.erase (mapped);
}

ProjectProperties* ProjectProperties::find (juce::ChangeListener* listener)
{
    auto& reg = registry();
    const auto mapped = reg.listeners.find (listener);
    if (mapped == reg.listeners.end())
        return nullptr;

    return reg.projects[mapped->second].properties.get();
}

int ProjectProperties::getNumListeners (Key projectKey)
{
    const auto& projects = registry().projects;
    const auto entry = projects.find (projectKey);
    return entry == projects.end() ? 0 : entry->second.listenerCount;
}

void ProjectProperties::clearRegistry()
{
    auto& reg = registry();
    // With the mappings gone, a later detach of a formerly attached listener returns early instead
    // of touching a deleted set.
    reg.listeners.clear();
    reg.projects.clear();
}

} // namespace harlune
