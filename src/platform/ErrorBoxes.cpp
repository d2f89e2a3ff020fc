// SPDX-License-Identifier: MIT
// The error boxes: errors that leave an event handler, in the exception box,
// and a failure of the start-up steps, in the "Application Error" box.
#include "platform/Application.h"

#include "platform/Text.h"
#include "platform/Toolkit.h"
#include "platform/UserTexts.h"

#include <algorithm>
#include <new>

void TApplication::HandleException() {
    try {
        // Throws the exception in flight again to sort it by type, so this may be called only
        // while one is being handled; otherwise throw ends the process. Exception has to be caught
        // before its base std::exception, or OnException would lose the error's class.
        throw;
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::bad_alloc&) {
        ShowException(EOutOfMemory(msg::kOutOfMemory));
    } catch (const std::exception& e) {
        ShowException(Exception(e.what()));
    } catch (...) {
        ShowException(Exception(""));
    }
}

void TApplication::ShowException(const Exception& error) {
    if (OnException) {
        OnException(error);
        return;
    }
    const std::string text = BoxText(error.Message());
    // The text stays listed while its box is up, so the same error raised again meanwhile opens no
    // second box.
    if (std::find(openBoxes_.begin(), openBoxes_.end(), text) != openBoxes_.end()) return;
    openBoxes_.push_back(text);
    Toolkit().ShowBox(ReadableText(Title), ReadableText(text), true);
    // Looked up anew: boxes opened during ShowBox may have moved the elements.
    openBoxes_.erase(std::find(openBoxes_.begin(), openBoxes_.end(), text));
}

void TApplication::ShowStartupError() {
    std::string className = "Exception", message;
    // Stays null for errors not derived from Exception, which carry no address.
    const void* address = nullptr;
    try {
        throw;
    } catch (const Exception& e) {
        className = e.ClassName(), message = e.Message(), address = e.Address();
    } catch (const std::bad_alloc&) {
        className = "EOutOfMemory", message = msg::kOutOfMemory;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    // An empty message becomes "."; "Failed." stays as it is.
    if (message.empty() || message.back() != '.') message += ".";
    const std::string& module = moduleName_;
    std::string text = Format(msg::kApplicationErrorFormat, className.c_str(), module.c_str(),
                              address, message.c_str());
    Toolkit().ShowBox(msg::kApplicationErrorCaption, ReadableText(text), false);
}
