#pragma once

#include <memory>

#include "platform/machine.h"
#include "platform/quit_requests.h"

class QSocketNotifier;

namespace quarvelin {

class TForm1;
class TForm2;
class TForm3;

// The application object: it gives the program its title, creates the three windows in a fixed
// order (the first is the main window), owns them until exit and runs the message loop until the
// main window closes. The About and System Information windows are made when the main window
// completes its creation (just after its first paint, or sooner where asked for: see
// TForm1::CompleteCreation) and stay hidden until shown modally.
class Application {
 public:
  explicit Application(Machine& machine);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  void Initialize();
  // Form1 (main window); Form2 (About) and Form3 (System Information) follow when Form1 completes
  // its creation.
  void CreateForms();
  // Requests from outside end the program as closing the main window does: at once, without
  // fading, nothing saved. Call after CreateForms.
  void EndOnRequests(QuitRequests& requests);
  // Shows the main window, which runs its first refresh, and loops until it closes.
  int Run();

  TForm1* Form1() const { return form1_.get(); }
  TForm2* Form2() const { return form2_.get(); }
  TForm3* Form3() const { return form3_.get(); }

 private:
  void CreateOtherForms();

  Machine& machine_;
  // Destroyed in reverse order of creation.
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<TForm3> form3_;
  std::unique_ptr<QSocketNotifier> quitNotifier_;
};

}  // namespace quarvelin
