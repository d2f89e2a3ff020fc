// SPDX-License-Identifier: MIT
// The main window: its layout, its handlers and the wheel's state.
#pragma once

#include "platform/Form.h"
#include "platform/Graphics.h"
#include "platform/Menus.h"
#include "platform/Timers.h"

#include <cstdint>

class TForm1 : public TForm {
public:
    TMainMenu* MainMenu1;  // the menu bar
    TMenuItem* N1;         // the menu bar's one item, whose drop-down holds the commands
    TMenuItem* N2;         // draws the two rings
    TMenuItem* N3;         // quits
    TMenuItem* N11;        // shows the wheel's first picture
    TMenuItem* N4;         // draws the ramp and rolls the wheel up it
    TTimer* TM1;           // the roll's tick

    void N2Click(TObject* Sender);
    void N3Click(TObject* Sender);
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void N11Click(TObject* Sender);
    void TM1Timer(TObject* Sender);
    void N4Click(TObject* Sender);

    explicit TForm1(TComponent* Owner);
};

extern TForm1* Form1;

// The six pictures of the wheel, numbered 1 to 6 (element 0 is not used):
// frame k shows it turned by 15 * (k - 1) degrees.
extern TBitmap* WheelFrames[7];

// The animation: the frame drawn last, how far the wheel has moved right and
// up, and the rectangle the next tick wipes.
extern int32_t FrameNo;
extern int32_t RollX;
extern int32_t RollY;
extern TRect WipeRect;
