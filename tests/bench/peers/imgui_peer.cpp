// Dear ImGui's table as a peer of our owner-data list: a table of four 50 px columns under a
// frozen header row, filling a 241 x 273 window, with ImGuiListClipper submitting only the rows in
// view, each row's texts made from its number as the frame is built. ImGui keeps no rows: the
// program's own data is the list. Two ways to measure it:
//
//   imgui_peer COMMAND...        building the frame's vertices alone (NewFrame to Render), no drawing
//   imgui_peer --gl COMMAND...   the frame built and drawn with OpenGL 3 through GLFW on an X
//                                server (Mesa's software renderer under Xvfb), glFinish included
//
// COMMAND: paint REPEATS | ownerdata COUNT, as in peer_kit.h.
#include "peer_kit.h"

#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int width = 241, height = 273;
// Frames that a scroll may take: the table learns its new height from the frame after a count set.
constexpr int maxScrollFrames = 8;
const char* const titles[] = {"test", "test2", "test3", "test4"};

GLFWwindow* window; // null: vertices only
int count;
enum class Scroll { None, End, Top } scroll = Scroll::None;
bool lastRowSeen;

void buildFrame()
{
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::Begin("list", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuter;
    if (ImGui::BeginTable("rows", 4, flags)) {
        ImGui::TableSetupScrollFreeze(0, 1);
        for (const char* title : titles)
            ImGui::TableSetupColumn(title, ImGuiTableColumnFlags_WidthFixed, 50);
        ImGui::TableHeadersRow();
        ImGuiListClipper clipper;
        clipper.Begin(count);
        char text[32];
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                ImGui::TableNextRow();
                for (int column = 0; column < 4; ++column) {
                    ImGui::TableSetColumnIndex(column);
                    if (column == 0)
                        std::snprintf(text, sizeof text, "%d", row);
                    else
                        std::snprintf(text, sizeof text, "SubItem%d_%d", column - 1, row);
                    ImGui::TextUnformatted(text);
                    // What is in view: a row whose caption lies inside the table's visible part.
                    if (column == 0 && ImGui::IsItemVisible()) {
                        peer_seen_row(row);
                        lastRowSeen = lastRowSeen || row == count - 1;
                    }
                }
            }
        }
        if (scroll == Scroll::End)
            ImGui::SetScrollY(ImGui::GetScrollMaxY());
        else if (scroll == Scroll::Top)
            ImGui::SetScrollY(0);
        ImGui::EndTable();
    }
    ImGui::End();
}

void frame()
{
    ImGuiIO& io = ImGui::GetIO();
    if (window) {
        glfwPollEvents();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
    } else {
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60;
    }
    ImGui::NewFrame();
    buildFrame();
    ImGui::Render();
    if (window) {
        int w, h;
        glfwGetFramebufferSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window);
        glFinish();
    }
}

void setCount(int rows)
{
    count = rows;
    frame();
}

// As a scroll bar dragged to the end: the frames until the last row is in view, or the limit.
void scrollToEnd()
{
    scroll = Scroll::End;
    lastRowSeen = false;
    for (int n = 0; n < maxScrollFrames && !lastRowSeen; ++n)
        frame();
    scroll = Scroll::None;
}

void scrollToTop()
{
    scroll = Scroll::Top;
    frame();
    frame();
    scroll = Scroll::None;
}

bool openWindow()
{
    if (!glfwInit())
        return false;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    window = glfwCreateWindow(width, height, "lvbench Dear ImGui", nullptr, nullptr);
    if (!window)
        return false;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 330");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool gl = argc > 1 && std::strcmp(argv[1], "--gl") == 0;
    if (gl) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    if (gl) {
        if (!openWindow()) {
            std::fprintf(stderr, "imgui_peer: no OpenGL 3.3 window\n");
            return 1;
        }
    } else {
        // The font atlas is built as a renderer would upload it; nothing draws it.
        unsigned char* pixels;
        int w, h;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
    }
    const PeerSteps steps = {nullptr, nullptr, nullptr, setCount, scrollToEnd, scrollToTop, frame};
    return peer_main(&steps, argc, argv);
}
