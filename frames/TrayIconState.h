#pragma once
// The notification icon's connection and traffic indicator. Every request
// written to a channel steps it; a finished login shows it connected and a
// lost connection shows whether every configured channel is still up.

// The icon the indicator shows.
enum class TrayIconKind { Unchanged, Offline, First, Second, Idle, Connected, PartlyConnected };

class CTrayIconState {
public:
    // level: 0 traffic starts, 1 connected, above 0 a traffic step (the
    // three icons first, second, idle in turn), below 0 the connection
    // state. Unchanged when the level repeats the stored one, or a zero or
    // not-a-number level comes while the stored one is 0.
    TrayIconKind Update(double level, bool anyConnected, bool allConnected);
    double Level() const { return m_level; }

private:
    double m_level = 0;
    int m_step = 0;
};

// The program's indicator: updated from the channel state of the program's
// communication manager; the first tray icon, when shown, takes the result.
void UpdateTrayIcon(double level);
// What the program's indicator shows now.
TrayIconKind CurrentTrayIcon();
