// A session manager for the end-to-end tests, speaking the X session management protocol
// (XSMP, through libSM and libICE) to one client at a time. It prints its address first
// ("SESSION_MANAGER=..."), then one line per thing that happens, and takes commands on its
// standard input, one a line (every save is of both kinds, local and global, as desktop session
// managers ask at a log-off):
//   checkpoint        a save without shutdown, then the save-complete message
//   shutdown-cancel   a shutdown save, then the shutdown is cancelled (another program said no)
//   shutdown          a shutdown save, then the client is told to die
// Lines printed: "registered", "save-done 1|0" (the client's answer: 1 agrees, 0 refuses),
// "interact" (the client asked to interact; it is let, as a session manager does),
// "closed" (the client's connection ended), "error TEXT".
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SmsConn g_client = nullptr;
std::vector<IceConn>* g_connections = nullptr;
IceConn g_clientIce = nullptr;
enum class After { Nothing, Complete, Cancel, Die } g_after = After::Nothing;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Status registerClient(SmsConn conn, SmPointer, char* previousId)
{
    std::free(previousId);
    SmsRegisterClientReply(conn, SmsGenerateClientID(conn));
    say("registered");
    return 1;
}

void interactRequest(SmsConn conn, SmPointer, int)
{
    say("interact");
    SmsInteract(conn);
}

void interactDone(SmsConn, SmPointer, Bool) {}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void saveYourselfDone(SmsConn conn, SmPointer, Bool success)
{
    say(std::string("save-done ") + (success ? "1" : "0"));
    switch (g_after) {
    case After::Complete: SmsSaveComplete(conn); break;
    case After::Cancel: SmsShutdownCancelled(conn); break;
    case After::Die: SmsDie(conn); break;
    case After::Nothing: break;
    }
    g_after = After::Nothing;
}

void closeConnection(SmsConn conn, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    std::erase(*g_connections, ice);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    if (conn == g_client) {
        g_client = nullptr;
        g_clientIce = nullptr;
        say("closed");
    }
}

void setProperties(SmsConn, SmPointer, int count, SmProp** props)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status newClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**)
{
    g_client = conn;
    g_clientIce = SmsGetIceConnection(conn);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask |
            SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    cb->register_client.callback = registerClient;
    cb->interact_request.callback = interactRequest;
    cb->interact_done.callback = interactDone;
    cb->save_yourself_request.callback = saveYourselfRequest;
    cb->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    cb->save_yourself_done.callback = saveYourselfDone;
    cb->close_connection.callback = closeConnection;
    cb->set_properties.callback = setProperties;
    cb->delete_properties.callback = deleteProperties;
    cb->get_properties.callback = getProperties;
    return 1;
}

// Connections come only from this machine's own test: no authentication is asked.
Bool anyHost(char*) { return True; }

void command(const std::string& line)
{
    if (!g_client) {
        say("error no client");
        return;
    }
    if (line == "checkpoint") {
        g_after = After::Complete;
        SmsSaveYourself(g_client, SmSaveBoth, False, SmInteractStyleAny, False);
    } else if (line == "shutdown-cancel") {
        g_after = After::Cancel;
        SmsSaveYourself(g_client, SmSaveBoth, True, SmInteractStyleAny, False);
    } else if (line == "shutdown") {
        g_after = After::Die;
        SmsSaveYourself(g_client, SmSaveBoth, True, SmInteractStyleAny, False);
    } else {
        say("error unknown command " + line);
    }
    IceFlush(g_clientIce);
}

} // namespace

int main()
{
    char error[256] = {};
    if (!SmsInitialize("alarm-timer-tests", "1.0", newClient, nullptr, anyHost, sizeof error, error)) {
        say(std::string("error ") + error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        say(std::string("error ") + error);
        return 1;
    }
    // Only this machine's own transport is offered.
    std::string address;
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listeners[i], anyHost);
        char* id = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(id, "local/", 6) == 0 && address.empty()) {
            address = id;
            local.push_back(listeners[i]);
        }
        std::free(id);
    }
    if (address.empty()) {
        say("error no local transport");
        return 1;
    }
    say("SESSION_MANAGER=" + address);

    std::string pending;
    std::vector<IceConn> connections; // accepted; each becomes a client once it sets up XSMP
    g_connections = &connections;
    for (;;) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (IceListenObj l : local)
            fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
        const std::vector<IceConn> watched = connections;
        for (IceConn c : watched)
            fds.push_back({IceConnectionNumber(c), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            char buf[256];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0)
                return 0; // the test is done with us
            pending.append(buf, size_t(n));
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                command(pending.substr(0, eol));
                pending.erase(0, eol + 1);
            }
        }
        for (size_t i = 0; i < local.size(); ++i) {
            if (!fds[1 + i].revents)
                continue;
            IceAcceptStatus status;
            if (IceConn conn = IceAcceptConnection(local[i], &status))
                connections.push_back(conn);
        }
        for (size_t i = 0; i < watched.size(); ++i) {
            if (!fds[1 + local.size() + i].revents)
                continue;
            IceConn conn = watched[i];
            const IceProcessMessagesStatus status = IceProcessMessages(conn, nullptr, nullptr);
            if (status == IceProcessMessagesConnectionClosed)
                continue; // closed and freed by closeConnection
            if (status != IceProcessMessagesIOError && IceConnectionStatus(conn) != IceConnectRejected)
                continue;
            // The other end went away without closing.
            std::erase(connections, conn);
            const bool client = conn == g_clientIce;
            if (client) {
                SmsCleanUp(g_client);
                g_client = nullptr;
                g_clientIce = nullptr;
            }
            IceSetShutdownNegotiation(conn, False);
            IceCloseConnection(conn);
            if (client)
                say("closed");
        }
    }
}
