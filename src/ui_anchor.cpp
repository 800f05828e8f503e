// Keeps the window library a valid target while its folders fill it.
namespace folivant_ui_anchor {
int anchor = 0;
}
