// SPDX-License-Identifier: MIT
// The main window's layout, its menu commands, the tick that rolls the wheel.
#include "app/Unit1.h"

#include "app/FrameFiles.h"
#include "platform/Application.h"

// Builds the main window and its menu, then rolls a wheel up a ramp by drawing one picture per
// timer tick. The constructor hooks up the handlers, and FormCreate loads the six pictures the
// drawing commands need. N4Click resets the shared counters and starts TM1; the ticks then wipe,
// advance and draw until the wheel nears the right edge.
TForm1* Form1 = nullptr;
TBitmap* WheelFrames[7] = {};
int32_t FrameNo = 0;
int32_t RollX = 0;
int32_t RollY = 0;
TRect WipeRect = {};

namespace {

static_assert(VELTRANO_FRAME_COUNT == 6, "the wheel has six pictures");

// The ramp rises one pixel for every four to the right, as the wheel does.
void DrawRamp(TCanvas* canvas, int32_t clientWidth) {
    // With a client width of 440 the line runs from (20, 320) to (420, 220).
    canvas->MoveTo(20, 320);
    canvas->LineTo(clientWidth - 20, 320 - (clientWidth - 40) / 4);
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
    Name = "Form1";
    Caption = "  Veltrano";
    SetBounds(382, 177, 479, 355);
    SetColor(13421772);
    BorderStyle = bsSizeable;
    WindowState = wsNormal;

    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    N1 = new TMenuItem(this);
    N1->Name = "N1";
    N1->Caption = "Действия";
    N2 = new TMenuItem(this);
    N2->Name = "N2";
    N2->Caption = "Круг";
    N2->OnClick = Handler(&TForm1::N2Click);
    N11 = new TMenuItem(this);
    N11->Name = "N11";
    N11->Caption = "Показать Круг[1]";
    N11->OnClick = Handler(&TForm1::N11Click);
    N4 = new TMenuItem(this);
    N4->Name = "N4";
    N4->Caption = "Крутить круг";
    N4->OnClick = Handler(&TForm1::N4Click);
    N3 = new TMenuItem(this);
    N3->Name = "N3";
    N3->Caption = "Выход";
    N3->OnClick = Handler(&TForm1::N3Click);
    N1->Add(N2);
    N1->Add(N11);
    N1->Add(N4);
    MainMenu1->Items->Add(N1);
    MainMenu1->Items->Add(N3);
    Menu = MainMenu1;

    TM1 = new TTimer(this);
    TM1->Name = "TM1";
    TM1->SetEnabled(false);
    TM1->SetInterval(100);
    TM1->OnTimer = Handler(&TForm1::TM1Timer);

    OnCreate = Handler(&TForm1::FormCreate);
    OnDestroy = Handler(&TForm1::FormDestroy);
}

void TForm1::FormCreate(TObject*) {
    for (int k = 1; k <= 6; ++k) WheelFrames[k] = new TBitmap;
    for (int k = 1; k <= 6; ++k) WheelFrames[k]->LoadFromFile(kFrameFiles[k - 1]);
    // Covers what N2Click and N11Click draw, so the first tick of the first roll clears it.
    WipeRect = Rect(20, 20, 130, 130);
}

void TForm1::FormDestroy(TObject*) {
    for (int k = 1; k <= 6; ++k) {
        delete WheelFrames[k];
        WheelFrames[k] = nullptr;
    }
}

void TForm1::N3Click(TObject*) { Application->Terminate(); }

void TForm1::N2Click(TObject*) {
    TCanvas* canvas = Canvas();
    canvas->Pen.Color = 153;
    canvas->Pen.Width = 2;
    canvas->Ellipse(20, 20, 120, 120);
    canvas->Ellipse(50, 50, 90, 90);
}

void TForm1::N11Click(TObject*) { Canvas()->Draw(20, 20, WheelFrames[1]); }

void TForm1::N4Click(TObject*) {
    // WipeRect is not reset: on a repeated roll the first tick still has to wipe the wheel where
    // the last one left it.
    FrameNo = 1;
    RollX = 0;
    RollY = 0;
    TCanvas* canvas = Canvas();
    canvas->Pen.Color = 43520;
    canvas->Pen.Width = 2;
    DrawRamp(canvas, ClientWidth());
    canvas->Draw(20, 200, WheelFrames[FrameNo]);
    TM1->SetEnabled(true);
}

void TForm1::TM1Timer(TObject*) {
    TCanvas* canvas = Canvas();
    canvas->FillRect(WipeRect);
    if (FrameNo >= 6) {
        FrameNo = 1;
    } else {
        FrameNo = FrameNo + 1;
    }
    // Computed before RollX moves: the picture drawn below at old RollX + 28 is 100 wide, so this
    // box encloses it for the next tick.
    WipeRect = Rect(RollX + 20, 200 - RollY, RollX + 140, 300 - RollY);
    RollX = RollX + 8;
    canvas->Draw(RollX + 20, 200 - RollY, WheelFrames[FrameNo]);
    RollY = RollY + 2;
    // The wipe box reaches below the ramp at its right side, so the line has to be drawn again.
    DrawRamp(canvas, ClientWidth());
    // At a client width of 479 the roll ends with RollX at 360, since 360 + 125 is the first sum
    // above 479.
    if (ClientWidth() < RollX + 125) TM1->SetEnabled(false);
}
