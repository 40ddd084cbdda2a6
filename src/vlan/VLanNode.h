#pragma once
// A device on the V-LAN, registered in the link's node table under its node number 1..31.
//
// Objects may be created and deleted on any thread and in any order relative to the link: every
// operation takes the link's lock and finds the link through VLanManager::Current(), and a link
// that goes first unregisters its objects. Deleting an object waits for a dispatch to it in
// progress (replies, status records and polls run under the link's lock) and takes it out of the
// node table before any of it is destroyed, so no dispatch reaches it afterwards. A class derived
// from VLanNode (or from VTR) keeps that promise by calling Detach() first in its destructor.

#include <cstdint>
#include <string>
#include <string_view>

class VLanManager;

class VLanNode {
public:
    VLanNode(int node, int expectedType);
    virtual ~VLanNode();
    VLanNode(const VLanNode&) = delete;
    VLanNode& operator=(const VLanNode&) = delete;

    // Moves the object to node n (0: unregistered). 0 when there is no link or n is outside 0..31.
    virtual int SetIndex(int node);
    // A reply to a command this node was addressed with (code of that command), or a binary
    // status record (code 2). 1 when handled.
    virtual int OnReply(int code, std::string_view data, std::uint64_t time);
    // Called by the link on every tick.
    virtual void Poll();
    // Forgets what the node reported.
    virtual void Reset();

    // Makes this node the transmitter's target. 1 while the selection holds.
    int Select();
    // Queues a command whose reply comes to this object; 0 when the link is down or the object
    // is not registered.
    int Send(const std::string& text);

    int GetNode() const;
    int GetVersion() const;
    bool IsOnline() const;
    int GetReportedType() const;
    int GetExpectedType() const { return m_expectedType; }
    std::string GetModel() const;

protected:
    // Leaves the node table under the link's lock; the object hears nothing from the link after.
    void Detach();
    // A node command that relies on the selection just made by Select(): it is dropped, not sent
    // to another node, when that selection fails.
    int SendSelected(const std::string& text);
    // The link, under the lock; null when there is none.
    static VLanManager* Link();

    int m_node = 0;
    int m_version = 0;
    bool m_online = false;
    bool m_pollOutstanding = false;
    std::uint64_t m_nextPoll = 0;
    int m_reportedType = -1;
    const int m_expectedType;
    std::string m_model;

private:
    friend class VLanManager;
    void ResetNode();
};
