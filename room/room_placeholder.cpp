// replaced by the room screens
