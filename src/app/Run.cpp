/*
 * Drives the frames of a loaded game, with or without a window, until an end condition yields the
 * exit status. In a window each pass polls events, steps the world by the real time gone by and
 * sleeps until the next frame is due; input and drawing happen inside that step, through hooks on
 * the Input and Render phases. If no window opens, the headless loop takes over with real-time
 * steps. Both ways end in scenarioStatus, so that a stuck scenario action counts as a failure.
 */
#include "app/Run.h"

#include "app/Game.h"
#include "app/HeadlessLoop.h"
#include "app/StartupMarks.h"
#include "bot/CareerBot.h"
#include "platform/input/SdlInput.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/AdOverlay.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiRenderer.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace sc {

namespace {

using SteadyClock = std::chrono::steady_clock;

// What a run ends on, checked after every frame; the exit status, or nullopt to go on.
std::optional<int> finished(Game& game, RunOptions& options) {
    World& world = game.world();
    if (world.failure()) return 2;
    if (options.scenario && options.scenario->quitRequested()) return 0;
    if (options.bot && options.bot->finished()) return options.bot->won() ? 0 : 1;
    // The tolerance absorbs rounding: sixty steps of 1/60 s may add up to just under 1, and
    // without it a run of one second could take another frame.
    if (options.seconds > 0 && world.clock().unscaledTime + 1e-9 >= options.seconds) return 0;
    return std::nullopt;
}

// Turns a success into 1 when the scenario still waits on an action; a status that already reports
// a failure is kept.
int scenarioStatus(RunOptions& options, int status) {
    if (status == 0 && options.scenario)
        if (auto pending = options.scenario->pendingError()) {
            std::fprintf(stderr, "stormcity: scenario %s: %s\n", options.scenarioFile.c_str(), pending->c_str());
            return 1;
        }
    return status;
}

int runHeadless(Game& game, RunOptions& options, bool realTime) {
    HeadlessLoop loop(game, options.scenario ? &*options.scenario : nullptr, options.bot);
    FrameStep step = options.dtJitterSeed ? jitteredStep(*options.dtJitterSeed) : fixedStep(options.dt);
    if (realTime) {
        // Without a window: frames as long as the real time between them, at the player's frame cap.
        step = [&game, last = std::optional<SteadyClock::time_point>()]() mutable {
            // The wait is timed from the start of the previous frame, so that frame's own work
            // counts towards it: at a cap of 1/60 s, 5 ms of work leaves about 11.7 ms of sleep.
            if (last)
                std::this_thread::sleep_until(*last + std::chrono::duration_cast<SteadyClock::duration>(
                                                          std::chrono::duration<double>(game.settings().frameSeconds())));
            const auto now = SteadyClock::now();
            // The first frame has length 0, and a long pause is cut to 1/3 s: after a stall of 2 s
            // the world advances by 0.333 s.
            const double seconds = last ? std::min(std::chrono::duration<double>(now - *last).count(), 1.0 / 3.0) : 0.0;
            last = now;
            return seconds;
        };
    }
    loop.run(options.seconds, step);
    return scenarioStatus(options, finished(game, options).value_or(0));
}

}  // namespace

int runGame(Game& game, RunOptions& options) {
    if (options.headless) return runHeadless(game, options, false);

    std::string error;
    WindowOptions windowOptions;
    windowOptions.gles = options.gles;
    windowOptions.width = options.windowWidth;
    windowOptions.height = options.windowHeight;
    std::unique_ptr<Window> window = Window::open(windowOptions, &error);
    if (!window) {
        game.log().warning(error + "; the game runs on without a window, in real time");
        return runHeadless(game, options, true);
    }
    if (options.startup) options.startup->mark("window");
    std::unique_ptr<render::Renderer> renderer = render::Renderer::create(*window, &error);
    if (!renderer) game.log().warning("no 3D picture: " + error);
    if (options.startup) options.startup->mark("renderer");
    // The picture follows the player's graphics quality from the first frame and at every change.
    UserSettings& settings = game.settings();
    if (renderer) render::applyGraphicsQuality(renderer->options(), settings.graphicsQuality());
    // The callback holds the renderer variable by reference and tests it, as it is null if
    // creation failed.
    const UserSettings::Subscription graphicsFollowSettings =
        settings.subscribe([&renderer, &settings](UserSettings::Setting s) {
            if (s == UserSettings::Setting::Graphics && renderer)
                render::applyGraphicsQuality(renderer->options(), settings.graphicsQuality());
        });

    int status = 0;
    {
        // These live in an inner block so that they are gone before the renderer and the window.
        // The hooks below refer to them, so the world may be stepped only inside this block.
        SdlInput sdlInput(game.input(), window->size(), &game.log());
        ui::UiRenderer uiRenderer(*window, game.world(), game.registry(), ui::fontFileIn(game.assets().root()), options.fonts);
        ui::UiInput uiInput(game.world());
        ui::AdOverlay adOverlay(game.adScreen(), game.assetsDir() / "ads", game.log());
        if (options.startup) options.startup->mark("ui");
        World& world = game.world();
        bool firstFrameShown = false;
        // Order matters: SdlInput opens its frame before the scenario and the bot add their input,
        // and UiInput comes last so that it sees what they have added in the same frame.
        world.addHook(FramePhase::Input, [&] {
            sdlInput.newFrame();
            if (options.scenario) options.scenario->apply(game);
            if (options.bot) options.bot->frame();
            uiInput.update();
        });
        world.addHook(FramePhase::Render, [&] {
            // The UI is laid out first: behind a full-screen opaque panel (a loading screen) the
            // 3D scene would not show, and drawing it would cost the frame most of its time.
            uiRenderer.beginFrame();
            // A full-screen ad hides the scene as a loading panel does.
            const bool covered = uiRenderer.coversView() || game.adScreen().fullScreen().has_value();
            if (renderer && covered) renderer->renderCovered(world);
            else if (renderer) renderer->render(world);
            adOverlay.draw();
            uiRenderer.render();
            for (Screenshot& shot : options.screenshots) {
                // Shots are taken after the UI is drawn and before the swap, since the back
                // buffer's content is undefined afterwards. Marking the shot before saving means
                // that a failed save is logged once, not at every frame.
                if (shot.taken || world.clock().unscaledTime + 1e-9 < shot.at) continue;
                shot.taken = true;
                std::string why;
                if (window->savePng(shot.file, &why)) game.log().info("screenshot " + shot.file.string());
                else game.log().error(why);
            }
            window->swap();
            if (options.startup && !firstFrameShown) options.startup->mark("first frame");
            firstFrameShown = true;
        });

        window->onAppState = [&game](AppState state) {
            if (state == AppState::Background) game.lifecycle().enterBackground();
            else game.lifecycle().enterForeground();
        };
        auto last = SteadyClock::now();
        while (window->pollEvents([&](const SDL_Event& e) {
            // The UI renderer has first claim on an event, then the ad overlay; SdlInput gets what
            // neither takes.
            if (!uiRenderer.processEvent(e) && !adOverlay.takesEvent(e)) sdlInput.processEvent(e);
        })) {
            const auto now = SteadyClock::now();
            const double step = std::min(std::chrono::duration<double>(now - last).count(), 1.0 / 3.0);
            last = now;
            world.step(step);
            if (auto done = finished(game, options)) {
                // A closed window ends the loop without coming here and leaves the status at 0.
                status = *done;
                break;
            }
            // The frame cap is the player's, read each frame so that a change holds at once.
            const auto frameTime = std::chrono::duration<double>(settings.frameSeconds());
            std::this_thread::sleep_until(now + std::chrono::duration_cast<SteadyClock::duration>(frameTime));
        }
    }
    renderer.reset();  // its GL objects go before the context
    return scenarioStatus(options, status);
}

}  // namespace sc
