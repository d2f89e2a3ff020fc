// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

static void Project1() {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
}

int main(int argc, char* argv[]) { return TApplication::Execute(argc, argv, Project1); }
