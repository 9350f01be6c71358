// The Standalone app: the framework's plug-in window in an app of our own, which follows
// the desktop's scale where the framework does not read it (the X resources' Xft.dpi) and
// offers the factory presets in its Options menu.

#include "DesktopScale.h"
#include "VesmireStandaloneWindow.h"

namespace
{
class VesmireStandaloneApp : public juce::JUCEApplication
{
public:
    VesmireStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        followDesktopScale();
        window = std::make_unique<VesmireStandaloneWindow> (getApplicationName(),
                                                                 juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                                 settings.getUserSettings(),
                                                                 false);
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // A menu still open closes first; then the request comes again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    /** Scales the whole app up to the desktop's Xft.dpi, beyond what the framework found
        itself (its own display scale comes from GNOME's settings or the monitor's size). */
    static void followDesktopScale()
    {
        const auto wanted = desktopScaleFromXResources();
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

        if (! wanted.has_value() || display == nullptr || display->scale <= 0.0)
            return;

        const auto extra = *wanted / display->scale;

        // Only ever larger: a desktop whose own scale already covers it is left as it is.
        if (extra > 1.01)
            juce::Desktop::getInstance().setGlobalScaleFactor ((float) extra);
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<VesmireStandaloneWindow> window;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (VesmireStandaloneApp)
