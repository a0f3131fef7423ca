namespace marvolet_audio_detail { int placeholder = 0; }
