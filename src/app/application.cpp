#include "app/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include "ui/controls/application_title.h"
#include "ui/main/form1.h"
#include "ui/program_icon.h"
#include "ui/program_style.h"
#include "ui/sysinfo/about_window.h"
#include "ui/sysinfo/system_information_window.h"

namespace quarvelin {

Application::Application(Machine& machine) : machine_(machine) {}

Application::~Application() {
  quitNotifier_.reset();
  form3_.reset();
  form2_.reset();
  form1_.reset();
}

void Application::Initialize() {
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle(new ProgramStyle);  // owned by the application object
  SetApplicationTitle(QStringLiteral("Quarvelin"));
  QApplication::setWindowIcon(ProgramIcon());
  // Lets the desktop match the windows to the installed entry and its icon (Wayland's app id).
  QGuiApplication::setDesktopFileName(QStringLiteral("quarvelin"));
}

void Application::CreateForms() {
  form1_ = std::make_unique<TForm1>(machine_);
  form1_->WhenCreationCompletes([this] { CreateOtherForms(); });
  // The program ends when the main window closes, whichever way it is closed.
  QObject::connect(form1_.get(), &Form::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void Application::CreateOtherForms() {
  form2_ = std::make_unique<TForm2>();
  form3_ = std::make_unique<TForm3>(SystemInformationHooks{
      [this] { form1_->RefreshSI(); },
      [this] { return form1_->RefreshSpeed(); },
  });
  form1_->AttachWindows(*form2_, *form3_);
}

void Application::EndOnRequests(QuitRequests& requests) {
  if (requests.ReadableFd() < 0 || !form1_) return;
  quitNotifier_ = std::make_unique<QSocketNotifier>(requests.ReadableFd(), QSocketNotifier::Read);
  QObject::connect(quitNotifier_.get(), &QSocketNotifier::activated, form1_.get(), [this, &requests] {
    if (requests.Take()) form1_->close();
  });
}

int Application::Run() {
  form1_->show();
  return QApplication::exec();
}

}  // namespace quarvelin
