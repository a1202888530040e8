/*
 * Keeps one GLFW window in file-level state and turns its callbacks into changes to the shared
 * g_loop. Printable characters go to TypeKey, Ctrl shortcuts flip loop flags, cursor motion with
 * buttons held feeds ApplyMouseDrag, and closing the window requests exit. OpenWindow must succeed
 * before the other calls touch the window. PollWindow runs the pending callbacks and then replays
 * characters queued by tests. CloseWindow destroys the window and shuts GLFW down.
 */
#include "window.h"

#include <GLFW/glfw3.h>

#include <vector>

#include "loop_state.h"
#include "test_hooks.h"

namespace drawstuff {
namespace {

struct WindowState {
  GLFWwindow* window = nullptr;
  double last_x = 0.0;
  double last_y = 0.0;
  std::string last_error;
  // Pending test characters, replayed and cleared by each PollWindow.
  std::vector<int> pressed_by_tests;  // PressKeyInWindowForTest, seen at the next poll
};

WindowState g_window;

// Installed before glfwInit, so init and window-creation failures leave their description here for
// OpenWindow to return.
void RememberError(int /*code*/, const char* description) {
  g_window.last_error = description ? description : "unknown error";
}

void OnCharacter(GLFWwindow* /*window*/, unsigned int codepoint) {
  // GLFW leaves out characters typed with Ctrl or Alt held, so shortcuts never reach here.
  TypeKey(codepoint <= 126 ? static_cast<int>(codepoint) : 0);
}

void OnKey(GLFWwindow* /*window*/, int key, int /*scancode*/, int action, int mods) {
  // Only the first press with Ctrl held acts; auto-repeats and releases are ignored.
  if (action != GLFW_PRESS || !(mods & GLFW_MOD_CONTROL)) return;
  switch (key) {
    case GLFW_KEY_T: g_loop.textures = !g_loop.textures; break;
    case GLFW_KEY_S: g_loop.shadows = !g_loop.shadows; break;
    case GLFW_KEY_P: g_loop.paused = !g_loop.paused; break;
    case GLFW_KEY_O:
      // Single-stepping is only meaningful while paused; otherwise Ctrl+O does nothing.
      if (g_loop.paused) g_loop.step_once = true;
      break;
    case GLFW_KEY_X: g_loop.exit_requested = true; break;
    default: break;
  }
}

bool Held(int button) { return glfwGetMouseButton(g_window.window, button) == GLFW_PRESS; }

void OnCursor(GLFWwindow* /*window*/, double x, double y) {
  const double dx = x - g_window.last_x;
  const double dy = y - g_window.last_y;
  // The position is stored on every move, even with no button held, so a later drag measures from
  // the real last position instead of jumping.
  g_window.last_x = x;
  g_window.last_y = y;
  const bool left = Held(GLFW_MOUSE_BUTTON_LEFT);
  const bool right = Held(GLFW_MOUSE_BUTTON_RIGHT);
  const bool middle = Held(GLFW_MOUSE_BUTTON_MIDDLE);
  // Checked first so that left and right held together lift rather than turn.
  if (middle || (left && right)) {
    ApplyMouseDrag(&g_loop.view, DragMode::kLift, dx, dy);
  } else if (left) {
    ApplyMouseDrag(&g_loop.view, DragMode::kTurn, dx, dy);
  } else if (right) {
    ApplyMouseDrag(&g_loop.view, DragMode::kMove, dx, dy);
  }
}

void OnClose(GLFWwindow* /*window*/) { g_loop.exit_requested = true; }

}  // namespace

bool OpenWindow(std::string* error, int width, int height, const std::string& title) {
  glfwSetErrorCallback(RememberError);
  // Clears the last error and any queued test characters from an earlier window.
  g_window = WindowState{};
  if (!glfwInit()) {
    *error = g_window.last_error;
    return false;
  }
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);
  g_window.window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (!g_window.window) {
    *error = g_window.last_error;
    glfwTerminate();
    return false;
  }
  glfwMakeContextCurrent(g_window.window);
  glfwSwapInterval(1);
  glfwSetCharCallback(g_window.window, OnCharacter);
  glfwSetKeyCallback(g_window.window, OnKey);
  glfwSetCursorPosCallback(g_window.window, OnCursor);
  glfwSetWindowCloseCallback(g_window.window, OnClose);
  // Seeds the last position so the first cursor event does not count as a drag from (0, 0).
  glfwGetCursorPos(g_window.window, &g_window.last_x, &g_window.last_y);
  return true;
}

void CloseWindow() {
  if (g_window.window) glfwDestroyWindow(g_window.window);
  g_window.window = nullptr;
  glfwTerminate();
  // The error callback is removed only after terminate, so errors raised during shutdown are still
  // recorded.
  glfwSetErrorCallback(nullptr);
}

void PollWindow() {
  glfwPollEvents();
  // Test characters go through the same handler as typed ones, after the real events of this poll.
  for (int character : g_window.pressed_by_tests) OnCharacter(g_window.window, static_cast<unsigned>(character));
  g_window.pressed_by_tests.clear();
}

void PressKeyInWindowForTest(int character) { g_window.pressed_by_tests.push_back(character); }

void WindowFramebufferSize(int* width, int* height) {
  glfwGetFramebufferSize(g_window.window, width, height);
}

void ShowFrame() { glfwSwapBuffers(g_window.window); }

}  // namespace drawstuff
