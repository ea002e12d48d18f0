// Gating of the operator controls while a request runs, as a scope: the controls come back on
// every path out of the request, an exception included.
#pragma once

namespace tarnel {

class CSession;

class ControlsGate {
public:
    // Disables the gated controls now (when `active`) and enables them when the scope ends.
    explicit ControlsGate(CSession& session, bool active = true);
    ~ControlsGate();
    ControlsGate(const ControlsGate&) = delete;
    ControlsGate& operator=(const ControlsGate&) = delete;

private:
    CSession& m_session;
    bool m_active;
};

}  // namespace tarnel
