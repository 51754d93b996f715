// Redfish and the metrics behind the real door and server, before a scripted host.
#include "ServedRedfish.h"

#include "host/web/redfish/TestBlades.h"

#include <netinet/in.h>
#include <sys/socket.h>

using namespace bmhost;
using namespace std::chrono_literals;

namespace {

constexpr uint64_t MostImage = 100'000;

uint16_t PortOfSocket(int socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

AccountFile AccountsOfAllRoles() {
    return AccountFile({{"reader", Role::ReadOnly, "readerword"},
                        {"operator", Role::Operator, "operatorword"},
                        {"admin", Role::Administrator, "adminword"}});
}

RedfishLimits QuickLimits() {
    RedfishLimits limits;
    limits.m_imageFolder = "/tmp";
    limits.m_answerFirst = 1ms;
    return limits;
}

WebFacts SomeFacts() {
    WebFacts facts;
    facts.m_version = "1.0";
    facts.m_certificateExpires = WallTime(2'000'000'000s);
    return facts;
}

HttpAnswer AskOver(const Client& client, const std::string& method, const std::string& path, const std::string& headers,
                   const std::string& body, const std::string& type) {
    std::string text = method + " " + path + " HTTP/1.1\r\nHost: h\r\n" + headers;
    if (!body.empty()) text += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    client.Send(text + "\r\n" + body);
    return client.Read(method == "HEAD");
}

} // namespace

ServedRedfish::ServedRedfish()
    : m_mirror(m_blade.Place(), {1ms, 10s, 30s, 1ms, 1ms}),
      m_orders(m_blade.Place()),
      m_looks(m_blade.Place()),
      m_logins(AccountsOfAllRoles(), {},
               PasswordCheck([](const std::string& password, const std::string& hash) { return password == hash; })),
      m_api(m_mirror, m_orders, m_looks, {}),
      m_metrics(m_mirror, SomeFacts),
      m_redfish({m_mirror, m_logins, "92384634-2938-2342-8820-489239905423", MostImage}, m_orders, QuickLimits()),
      m_listening{ListenAtPort(), ListenAtPort()},
      m_ports{PortOfSocket(m_listening[0].Get()), PortOfSocket(m_listening[1].Get())},
      m_door(
          {{HostNames({"127.0.0.1", m_ports[0]}, {"h"}), true}, {HostNames({"192.0.2.7", m_ports[1]}, {"h"}), false}},
          m_logins, m_api) {
    m_door.Add("/metrics", m_metrics);
    m_door.Add("/redfish", m_redfish,
               [this](const Request& request, const Visitor& visitor) { return m_redfish.IsOwn(request, visitor); });
    m_server = std::make_unique<HttpServer>(
        std::vector<Listener>{{m_listening[0].Get()}, {m_listening[1].Get(), MakeTls("h")}}, m_door);
    m_mirror.OnNews([this] { m_server->WakeStreams(); });
    m_redfish.OnEvents([this] { m_server->WakeStreams(); });
    m_blade.Show(SmallBlade());
    m_mirror.Renew(30s);
    m_thread = std::thread([this] { m_server->Run([this] { m_redfish.Turn(); }); });
}

ServedRedfish::~ServedRedfish() {
    m_blade.Die();
    m_server->Stop();
    m_thread.join();
    m_mirror.OnNews(nullptr);
    m_server.reset();
}

HttpAnswer ServedRedfish::Ask(const std::string& method, const std::string& path, const std::string& headers,
                              const std::string& body, const std::string& type) const {
    return AskOver(Client(Plain()), method, path, headers, body, type);
}

HttpAnswer ServedRedfish::AskSecure(const std::string& method, const std::string& path, const std::string& headers,
                                    const std::string& body) const {
    return AskOver(TlsClient(Secure()), method, path, headers, body, "application/json");
}

HttpAnswer ServedRedfish::Order(const std::string& method, const std::string& path, const std::string& body,
                                const std::string& type) const {
    // "operator:operatorword"
    return Ask(method, path, "Authorization: Basic b3BlcmF0b3I6b3BlcmF0b3J3b3Jk\r\n", body, type);
}

std::string ServedRedfish::TokenOf(const std::string& account) {
    return "X-Auth-Token: " + m_logins.OpenSessions().Open(account, "127.0.0.1")->m_token + "\r\n";
}

bool Comes(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

std::string GoodOutcome(const std::string& order, int result) {
    OrderOutcome outcome;
    outcome.m_result = result;
    outcome.m_good = true;
    outcome.m_changed = true;
    outcome.m_values = nlohmann::ordered_json::object();
    return JsonAnswer(200, OrderOutcomeJson(order, outcome).dump());
}

std::string MessagesIn(const HttpAnswer& answer) {
    std::string text;
    const nlohmann::json body = answer.Json();
    for (const auto& info : body.at("error").at("@Message.ExtendedInfo")) {
        const std::string id = info.at("MessageId");
        text += (text.empty() ? "" : " ") + id.substr(id.rfind('.') + 1);
    }
    return text;
}
