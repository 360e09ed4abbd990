// Play-script commands for the remote settings: the run serves them from a
// real HTTP server on loopback and points the game's client at it.
#include "app/script_runner.h"
#include "platform/services/remote_config.h"
#include "platform/services/remote_config_server.h"

namespace furrow {
namespace {

// One server per run, started by the first `remote` line.
class ScriptRemoteServer : public EngineSystem {
public:
    explicit ScriptRemoteServer(Engine& engine) {
        RemoteConfigClient::of(engine).set_url(server.url());
    }
    RemoteConfigServer server;
};

// A hanging server ends the fetch by the client's time-out; scripts should not
// wait the full ten seconds a player would.
constexpr double hang_timeout_seconds = 2.0;

const CommandRegistration remote_commands{{
    {"remote fail", "remote fail", 0, 0,
     [](ScriptRun& run, Args) { run.engine().system<ScriptRemoteServer>().server.fail(); }},
    {"remote hang", "remote hang", 0, 0,
     [](ScriptRun& run, Args) {
         run.engine().system<ScriptRemoteServer>().server.hang();
         RemoteConfigClient::of(run.engine()).set_timeout(hang_timeout_seconds);
     }},
    {"remote", "remote KEY VALUE | remote fail | remote hang", 2, 2,
     [](ScriptRun& run, Args args) {
         run.engine().system<ScriptRemoteServer>().server.set(args[0].text, args[1].text);
     }},
}};

} // namespace
} // namespace furrow
